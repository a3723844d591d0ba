function module = build_zelrot(outdir)
%BUILD_ZELROT  Build the zelrot module with this host's own mex command.
%   BUILD_ZELROT builds the module into the folder that holds this file, next
%   to zelrot.m: zelrot.mex in GNU Octave, zelrot.<mexext> in MATLAB
%   (zelrot.mexa64 on 64-bit Linux).
%
%   BUILD_ZELROT(OUTDIR) builds it into the folder OUTDIR instead (created if
%   needed) and copies zelrot.m there too, so that OUTDIR alone on the path
%   gives both the function and its help.
%
%   MODULE = BUILD_ZELROT(...) returns the full name of the built module.
%
%   Flags. Results are fixed to the bit only when every single-precision
%   product and sum is rounded on its own, so the compiler must not fuse a
%   multiply and an add: -ffp-contract=off, C++17, and nothing that relaxes
%   IEEE arithmetic (no -ffast-math, -Ofast or -march=native).
%     Octave: mex is mkoctfile --mex. CXXFLAGS is set, for the length of the
%       build, to Octave's own configured CXXFLAGS followed by
%       -std=c++17 -ffp-contract=off; a CXXFLAGS in the environment is
%       ignored. mkoctfile --mex -v shows the compiler commands.
%     MATLAB: -compatibleArrayDims (the module is written for the interface
%       with 32-bit dimensions) and CXXFLAGS='$CXXFLAGS -std=c++17
%       -ffp-contract=off'; with Microsoft's compiler on Windows,
%       COMPFLAGS='$COMPFLAGS /std:c++17 /fp:precise' instead.

  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = root;
  end
  if ~exist(outdir, 'dir')
    [ok, msg] = mkdir(outdir);
    if ~ok
      error('build_zelrot: cannot create folder %s: %s', outdir, msg);
    end
  end
  % The gateway and every form of the kernels; each platform's build binds
  % the entry points to its own form (rotation_entry.cpp).
  kernels = dir(fullfile(root, 'src', 'rotation*.cpp'));
  sources = fullfile(root, 'src', [{'zelrot.cpp'}, sort({kernels.name})]);

  % A module already loaded from an earlier build would keep running the old code.
  clear('zelrot');

  is_octave = exist('OCTAVE_VERSION', 'builtin') > 0;
  if is_octave
    module = fullfile(outdir, 'zelrot.mex');
    saved = getenv('CXXFLAGS');
    unsetenv('CXXFLAGS');
    base = mkoctfile('-p', 'CXXFLAGS');
    setenv('CXXFLAGS', [strtrim(base) ' -std=c++17 -ffp-contract=off']);
    try
      mex('-o', module, sources{:});
    catch err
      restore_cxxflags(saved);
      rethrow(err);
    end
    restore_cxxflags(saved);
  else
    module = fullfile(outdir, ['zelrot.' mexext]);
    if ispc
      flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise', ...
               'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
    else
      flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
    end
    mex('-compatibleArrayDims', flags{:}, '-outdir', outdir, '-output', 'zelrot', sources{:});
  end

  here = fullfile(root, 'zelrot.m');
  there = fullfile(outdir, 'zelrot.m');
  if ~strcmp(canonical(here), canonical(there))
    copyfile(here, there);
  end
  fprintf('build_zelrot: built %s\n', module);
end

function restore_cxxflags(saved)
  if isempty(saved)
    unsetenv('CXXFLAGS');
  else
    setenv('CXXFLAGS', saved);
  end
end

function name = canonical(name)
  % The same file reached by two spellings of its folder counts as one.
  [folder, base, ext] = fileparts(name);
  here = pwd;
  cd(folder);
  folder = pwd;
  cd(here);
  name = fullfile(folder, [base ext]);
end
