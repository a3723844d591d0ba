function out = zelrot_batch(varargin)
%ZELROT_BATCH  Rotate one image or volume to many orientations, on several threads.
%   OUT = ZELROT_BATCH(INPUT, ANGLES, CENTER, THREADS)
%   ZELROT_BATCH(INPUT, ANGLES, CENTER, THREADS, OUTPUT)
%
%   Turns INPUT once for every row of ANGLES and returns the K results as a
%   new single array, or, with OUTPUT, writes them into OUTPUT's storage,
%   in place, and returns nothing. Each result is, sample for sample and
%   bit for bit, what the raw call ZELROT gives for that row of angles,
%   whatever the number of threads and whichever form. ZELROT_ROTATE(IN,
%   ANGLES) with K rows of angles uses it when it is built (64-bit hosts
%   only; 32-bit modules have none).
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
%     OUTPUT   single, real, full, of exactly the size OUT would have, as
%              size() shows it (trailing 1s dropped: for K = 1 the input's
%              size, for an image turned as a volume N-by-M-by-1-by-K, and
%              N-by-M when K = 1), its storage apart from INPUT's and
%              ANGLES'. Overwritten in place with the K results; nothing is
%              allocated. Asking this form for a result is refused.
%
%   In-place write: mind who else holds OUTPUT
%     As with ZELROT, the call writes straight into OUTPUT's storage, and
%     every variable that shares that storage sees the write: after
%     B = zeros(...); C = B; a call with B as OUTPUT changes C as well. So
%     a result kept with C = OUTPUT is overwritten by the next call into
%     OUTPUT; allocate a fresh OUTPUT for each result you keep:
%       out = zeros(64, 64, 64, 100, 'single');
%       zelrot_batch(vol, angles, single([32 32 32]), 4, out);
%     Octave passes a contiguous range such as A(:, :, 2:3) as a view into
%     A's storage, so the results land in A itself. An OUTPUT that shares
%     storage in any part with INPUT or ANGLES (the same array, a copy
%     still sharing its storage, overlapping ranges) is refused.
%
%   Every argument is checked before anything is allocated or written. A
%   misuse ends the call with an identifier of its own: zelrot_batch:usage,
%   zelrot_batch:outputs, zelrot_batch:input, zelrot_batch:angles,
%   zelrot_batch:center, zelrot_batch:threads, zelrot_batch:size (the
%   output would be larger than an array can be), zelrot_batch:memory and
%   zelrot_batch:output (an OUTPUT it cannot write into: the message names
%   the size it needs); OUTPUT is untouched by any of them.
%
%   Threads: a call uses no more threads than its work pays for; small
%   work runs on the calling thread. The threads are started on first use
%   and then wait, asleep after a fraction of a millisecond, for the next
%   call, so that a loop of calls does not pay for starting them each time;
%   they end when the function is cleared (clear zelrot_batch, clear mex)
%   or MATLAB or Octave exits. They never call MATLAB or Octave. A new
%   output is not filled before the threads write it, so each thread is the
%   first to touch its part of it.
%
%   Example
%     vol = rand(64, 64, 64, 'single');
%     out = zelrot_batch(vol, single(rand(100, 3) * 360), single([32 32 32]), 4);
%     size(out)     % 64 64 64 100
%     % 100 more orientations, written over the first into out's storage
%     zelrot_batch(vol, single(rand(100, 3) * 360), single([32 32 32]), 4, out);
%
%   See also ZELROT, ZELROT_ROTATE.

% This file holds the help text. The compiled function of the same name
% (zelrot_batch.mex, zelrot_batch.<mexext>) in the same folder takes the calls.
error('zelrot_batch:noModule', ...
      ['zelrot_batch: the compiled batch function was not found ahead of this help ' ...
       'file (zelrot_batch.m in %s). Run build_zelrot there, or put the folder that ' ...
       'holds the module first on the path.'], fileparts(mfilename('fullpath')));
end
