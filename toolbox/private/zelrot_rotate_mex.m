function [out, done] = zelrot_rotate_mex(in, angles, center)
% zelrot_rotate's common calls in interpreted code, for builds that have no
% compiled zelrot_rotate_mex beside this file (the 32-bit modules); where
% one is built, it takes the calls instead. Called as
%   [out, done] = zelrot_rotate_mex(IN, ANGLES)
%   [out, done] = zelrot_rotate_mex(IN, ANGLES, CENTER)
% One rotation of a single or double IN (an image by one angle, a volume by
% three) about the default centre or a given one of two or three elements
% is made by the raw call into a new OUT, and DONE is true. Every other call
% is declined (OUT empty, DONE false); so is one the raw call refuses, by
% its error, which zelrot_rotate catches.
  out = [];
  done = false;
  if ~(isfloat(in) && isnumeric(angles) && isreal(angles))
    return
  end
  s = size(in);
  volume = numel(s) == 3;
  if numel(s) > 3 || numel(angles) ~= 1 + 2 * volume
    return
  end
  if nargin < 3
    if volume
      center = floor(s / 2);
    else
      center = (s - 1) / 2;
    end
  elseif ~(isnumeric(center) && isreal(center) && numel(center) == 2 + volume)
    return
  end
  out = zeros(s, 'single');
  zelrot(single(in), out, single(angles), 'linear', single(center));
  done = true;
end
