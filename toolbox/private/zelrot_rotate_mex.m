function done = zelrot_rotate_mex(in, out, angles, center)
% zelrot_rotate's common calls in interpreted code, for builds that have no
% compiled zelrot_rotate_mex beside this file (the 32-bit modules); where
% one is built, it takes the calls instead. Called as
%   done = zelrot_rotate_mex(IN, OUT, ANGLES)
%   done = zelrot_rotate_mex(IN, OUT, ANGLES, CENTER)
% with OUT zelrot_rotate's fresh zeros(size(IN), 'single'), shared with
% nothing: one rotation of a single or double IN (an image by one angle, a
% volume by three) about the default centre or a given one of two or three
% elements is written into OUT by the raw call, in place, and DONE is true.
% Every other call is declined (DONE false, OUT untouched); so is one the
% raw call refuses, by its error, which zelrot_rotate catches.
  done = false;
  if ~(isfloat(in) && isnumeric(angles) && isreal(angles))
    return
  end
  s = size(in);
  volume = numel(s) == 3;
  if numel(s) > 3 || numel(angles) ~= 1 + 2 * volume
    return
  end
  if nargin < 4
    if volume
      center = floor(s / 2);
    else
      center = (s - 1) / 2;
    end
  elseif ~(isnumeric(center) && isreal(center) && numel(center) == 2 + volume)
    return
  end
  zelrot(single(in), out, single(angles), 'linear', single(center));
  done = true;
end
