function out = zelrot_resample_mex(varargin)
% The interpreted stand-in for zelrot_rotate's compiled resampling part,
% for builds that have none (the 32-bit modules): where it is built, the
% compiled zelrot_resample_mex beside this file takes every call instead.
% The resampling options exist only in compiled form, so here they are
% refused.
  out = [];
  error('zelrot_rotate:platform', ...
        ['zelrot_rotate: the options Method, FillValue, Shift, Matrix and BoundingBox ' ...
         'need the compiled part of zelrot_rotate, which the 64-bit builds have ' ...
         '(Linux, Windows, macOS, ARM Linux); this build (%s) has not'], computer());
end
