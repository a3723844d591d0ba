function out = zelrot_batch(varargin)
%ZELROT_BATCH  Rotate one image or volume to many orientations, on several threads.
%   OUT = ZELROT_BATCH(INPUT, ANGLES, CENTER, THREADS)
%
%   Turns INPUT once for every row of ANGLES and returns the K results as a
%   new single array. Each result is, sample for sample and bit for bit,
%   what the raw call ZELROT gives for that row of angles, whatever the
%   number of threads. ZELROT_ROTATE(IN, ANGLES) with K rows of angles uses
%   it when it is built (64-bit hosts only; 32-bit modules have none).
%
%   Arguments
%     INPUT    single, real, N-by-M image or N-by-M-by-P volume. Only read.
%     ANGLES   single, real, in degrees, one row per orientation:
%                K-by-1   image turns by phi (INPUT must be an image);
%                K-by-3   volume turns [phi psi theta], as in ZELROT; an
%                         image is then a volume of one slice.
%     CENTER   single, real: [cx cy] with one column of angles, [cx cy cz]
%              with three; samples counted from 0, as in ZELROT.
%     THREADS  a real whole number, at least 1; 1 runs on the calling
%              thread. A call starts no more threads than it has work for.
%     OUT      single: N-by-M-by-K for image turns, N-by-M-by-P-by-K for
%              volume turns (P = 1 for an image); K = 0 gives an empty array
%              of that shape.
%
%   Every argument is checked before anything is allocated. A misuse ends
%   the call with an identifier of its own: zelrot_batch:usage,
%   zelrot_batch:outputs, zelrot_batch:input, zelrot_batch:angles,
%   zelrot_batch:center, zelrot_batch:threads, zelrot_batch:size (the
%   output would be larger than an array can be) and zelrot_batch:memory.
%
%   The threads are started for the call and joined before it returns; they
%   never call MATLAB or Octave.
%
%   Example
%     vol = rand(64, 64, 64, 'single');
%     out = zelrot_batch(vol, single(rand(100, 3) * 360), single([32 32 32]), 4);
%     size(out)     % 64 64 64 100
%
%   See also ZELROT, ZELROT_ROTATE.

% This file holds the help text. The compiled function of the same name
% (zelrot_batch.mex, zelrot_batch.<mexext>) in the same folder takes the calls.
error('zelrot_batch:noModule', ...
      ['zelrot_batch: the compiled batch function was not found ahead of this help ' ...
       'file (zelrot_batch.m in %s). Run build_zelrot there, or put the folder that ' ...
       'holds the module first on the path.'], fileparts(mfilename('fullpath')));
end
