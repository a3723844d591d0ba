% zelrot: bit-reproducible rotation of single-precision images and volumes
% Version 3.0.1 03-Jan-2027
%
% Rotation
%   zelrot_rotate - Rotate an image or a volume; the result is a new array.
%   zelrot        - Rotate in place into an output array you allocate (the
%                   compiled module; "help zelrot" gives the full call).
%   zelrot_batch  - Rotate one image or volume to many orientations on
%                   several threads (64-bit hosts).
%
% Building
%   build_zelrot.m builds the modules from the sources. It lives at the
%   root of the source tree and in the Octave package's folder; the MATLAB
%   download and a folder that build_zelrot(FOLDER) wrote hold the built
%   modules without it.
%
% Licensed under the BSD 3-Clause License: the file LICENSE in the source
% tree, COPYING in the Octave package (packinfo/COPYING).
