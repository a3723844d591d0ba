function varargout = build_zelrot(outdir, target)
%BUILD_ZELROT  Build the zelrot module with this host's own mex command.
%   BUILD_ZELROT builds the module into the folder that holds zelrot.m
%   (toolbox/ in a clone of the repository, the package's own folder in the
%   package): zelrot.mex in GNU Octave, zelrot.<mexext> in MATLAB
%   (zelrot.mexa64 on 64-bit Linux). On 64-bit hosts it builds the batch
%   function zelrot_batch beside it (zelrot_batch.mex, zelrot_batch.<mexext>),
%   and the compiled parts of zelrot_rotate, which take its common calls in
%   one step and its resampling options, in the subfolder private/
%   (zelrot_rotate_mex.mex and zelrot_resample_mex.mex, or .<mexext>);
%   32-bit MATLAB builds have none of them, and zelrot_rotate then works
%   through the raw call alone, without the resampling options.
%
%   BUILD_ZELROT(OUTDIR) builds them into the folder OUTDIR instead (created
%   if needed) and copies zelrot.m, zelrot_rotate.m, zelrot_batch.m,
%   Contents.m, private/zelrot_rotate_mex.m and private/zelrot_resample_mex.m
%   there too, so that OUTDIR
%   alone on the path gives the functions and their help. Keep it on the
%   path with addpath(OUTDIR) and savepath.
%
%   MODULE = BUILD_ZELROT(...) returns the full name of the built zelrot
%   module.
%
%   SOURCES = BUILD_ZELROT('-sources') returns the paths under src/ of the files
%   that the build compiles on this host, and builds nothing: the gateway and
%   every form of the kernels this target can compile. The x87 forms (32-bit
%   Linux and Windows, kernels/x87/x87_linux32.cpp and kernels/x87/x87_windows32.cpp) are
%   compiled only for x86 with GCC or Clang; every other file is standard
%   C++17. BUILD_ZELROT('-sources', TARGET) gives the list for another
%   target: a MATLAB architecture (computer('arch'): glnxa64, maci64, maca64,
%   win64 ...) or a GNU host type (x86_64-pc-linux-gnu, aarch64-unknown-linux-gnu
%   ...). In MATLAB on Windows the x87 forms are compiled only when the
%   selected C++ compiler is MinGW.
%
%   Folder names may hold spaces and characters that mean something to a
%   shell ($, quotes, &, ; ...): the compiler only ever sees plain relative
%   names. The sources are copied into a fresh temporary folder, the module
%   is built there, and the files are copied byte for byte into OUTDIR. The
%   temporary folder is removed afterwards, also when the build fails.
%
%   Flags. Results are fixed to the bit only when every single-precision
%   product and sum is rounded on its own, so the compiler must not fuse a
%   multiply and an add: -ffp-contract=off, C++17, and nothing that relaxes
%   IEEE arithmetic (no -ffast-math, -Ofast or -march=native). The sources
%   hold this themselves too (src/fixed_arithmetic.h): they switch
%   contraction off by each compiler's own pragmas, and fast-math stops the
%   build with a message.
%     Octave: mex is mkoctfile --mex. CXXFLAGS is set, for the length of the
%       build, to Octave's own configured CXXFLAGS followed by
%       -std=c++17 -ffp-contract=off; a CXXFLAGS in the environment is
%       ignored. mkoctfile --mex -v shows the compiler commands.
%     MATLAB: -compatibleArrayDims (the module is written for the interface
%       with 32-bit dimensions) and CXXFLAGS='$CXXFLAGS -std=c++17
%       -ffp-contract=off'; with Microsoft's compiler on Windows,
%       COMPFLAGS='$COMPFLAGS /std:c++17 /fp:precise' instead.
%
%   See also ZELROT, ZELROT_ROTATE.

  root = fileparts(mfilename('fullpath'));
  is_octave = exist('OCTAVE_VERSION', 'builtin') > 0;
  srcdir = fullfile(root, 'src');
  list = source_list(srcdir);
  if nargin < 2
    target = this_target(is_octave);
  end
  % The gateway and every form of the kernels this target compiles, with
  % every header (src/sources.txt names them all); each platform's build
  % binds the entry points to its own form (platforms/entry.cpp).
  sources = module_sources(list, target);
  headers = listed(list, 'header');
  beside = listed(list, 'beside');
  if ~any(strcmp(sources, 'mex/zelrot.cpp')) || numel(sources) < 2
    error('build_zelrot: no module sources in %s', srcdir);
  end
  if nargin >= 1 && ischar(outdir) && strcmp(outdir, '-sources')
    varargout{1} = sources;
    return;
  end

  % In a clone the functions a user puts on the path live in toolbox/; in
  % the package's folder they sit next to this file.
  toolbox = fullfile(root, 'toolbox');
  if ~exist(fullfile(toolbox, 'zelrot.m'), 'file')
    toolbox = root;
  end
  % The installed Octave package keeps zelrot.m beside its module, in its
  % folder for this architecture.
  helpdir = toolbox;
  if ~exist(fullfile(helpdir, 'zelrot.m'), 'file')
    found = which('zelrot');
    if ~isempty(found) && exist(fullfile(fileparts(found), 'zelrot.m'), 'file')
      helpdir = fileparts(found);
    end
  end
  if nargin < 1 || isempty(outdir)
    outdir = toolbox;
  end
  outdir = absolute_folder(outdir);
  make_folder(outdir);

  % Each module with its sources and folder: zelrot, and on 64-bit hosts
  % zelrot_batch (its gateway and thread pool beside the same kernels) and
  % zelrot_rotate's compiled part (in private/, where only zelrot_rotate
  % finds it).
  kernels = sources(~strcmp(sources, 'mex/zelrot.cpp'));
  gateway = @(name) gateway_of(list, name);
  private = fullfile(outdir, 'private');
  builds = {'zelrot', sources, outdir};
  if is_octave || ~any(strcmp(target, {'win32', 'glnx86'}))
    builds(end + 1, :) = {'zelrot_batch', [gateway('zelrot_batch'), beside, kernels], outdir};
    builds(end + 1, :) = {'zelrot_rotate_mex', [gateway('zelrot_rotate_mex'), beside, kernels], ...
                          private};
    builds(end + 1, :) = {'zelrot_resample_mex', ...
                          [gateway('zelrot_resample_mex'), beside, kernels], private};
  end
  % In Octave, the function that gives both compiled functions their large
  % outputs without touching them (an Octave function of its own kind, .oct).
  oct = listed(list, 'oct');
  if is_octave && ~isempty(oct)
    builds(end + 1, :) = {'__zelrot_new_array__', oct, private};
  end
  sources = unique([builds{:, 2}]);
  make_folder(private);

  % A module already loaded from an earlier build would keep running the old code.
  for b = 1:size(builds, 1)
    clear(builds{b, 1});
  end

  % The build runs in a fresh folder of its own, on copies of the sources
  % under plain names, so no folder name of the user's reaches a command line.
  work = tempname(tempdir);
  [ok, msg] = mkdir(fullfile(work, 'src'));
  if ~ok
    error('build_zelrot: cannot create the build folder %s: %s', work, msg);
  end
  here = pwd;
  cleanup = onCleanup(@() leave_build(here, work, is_octave));
  for f = [sources, headers]
    to = fullfile(work, 'src', f{1});
    make_folder(fileparts(to));
    copy_bytes(fullfile(srcdir, f{1}), to);
  end
  cd(work);
  for b = 1:size(builds, 1)
    built = build_module(builds{b, 1}, strcat('src/', builds{b, 2}), work, builds{b, 3}, is_octave);
    if b == 1
      module = built;
    end
  end
  cd(here);

  if ~same_folder(toolbox, outdir)
    from = {helpdir, toolbox, toolbox, helpdir};
    names = {'zelrot.m', 'zelrot_rotate.m', 'Contents.m', 'zelrot_batch.m'};
    for i = 1:numel(names)
      if exist(fullfile(from{i}, names{i}), 'file') && ~same_folder(from{i}, outdir)
        copy_bytes(fullfile(from{i}, names{i}), fullfile(outdir, names{i}));
      end
    end
    % zelrot_rotate's private functions, in their interpreted forms; the
    % compiled ones built above stand beside them and take their calls.
    for stem = {'zelrot_rotate_mex', 'zelrot_resample_mex'}
      stub = fullfile(toolbox, 'private', [stem{1} '.m']);
      if exist(stub, 'file')
        copy_bytes(stub, fullfile(private, [stem{1} '.m']));
      end
    end
  end
  if nargout > 0
    varargout{1} = module;
  end
end

% Builds one module from the sources (relative names, in the build folder
% `work`, the current folder) and copies it into outdir.
function module = build_module(stem, relative, work, outdir, is_octave)
  oct = is_octave && strncmp(stem, '__', 2);
  if oct
    name = [stem '.oct'];
  elseif is_octave
    name = [stem '.mex'];
  else
    name = [stem '.' mexext];
  end
  module = fullfile(outdir, name);
  if is_octave
    % mkoctfile writes its object files under the temporary folder and names
    % them on command lines: a relative one inside the build folder keeps
    % those names plain too. The compiler gets Octave's own CXXFLAGS and ours.
    variables = {'CXXFLAGS', 'TMPDIR', 'TMP', 'TEMP'};
    saved = cellfun(@getenv, variables, 'UniformOutput', false);
    unsetenv('CXXFLAGS');
    base = mkoctfile('-p', 'CXXFLAGS');
    if ~exist(fullfile(work, 'tmp'), 'dir')
      mkdir(fullfile(work, 'tmp'));
    end
    setenv('CXXFLAGS', [strtrim(base) ' -std=c++17 -ffp-contract=off']);
    for v = variables(2:end)
      setenv(v{1}, 'tmp');
    end
    try
      if oct
        mkoctfile('-Isrc', '-o', name, relative{:});
      else
        mex('-Isrc', '-o', name, relative{:});
      end
    catch err
      restore_environment(variables, saved);
      rethrow(err);
    end
    restore_environment(variables, saved);
  else
    if ispc
      flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise', ...
               'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
    else
      flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off'};
    end
    mex('-compatibleArrayDims', '-Isrc', flags{:}, '-output', stem, relative{:});
  end

  % A new file rather than one rewritten in place: a process that still maps
  % the old module keeps its copy intact.
  if exist(module, 'file') && is_octave
    unlink(module);
  end
  copy_bytes(fullfile(work, name), module);
  fprintf('build_zelrot: built %s\n', module);
end

% src/sources.txt: each line a kind and a path under src/ (# starts a
% comment). Returns an N-by-2 cell array of kinds and paths.
function list = source_list(srcdir)
  text = fileread(fullfile(srcdir, 'sources.txt'));
  lines = regexp(text, '^([a-z0-9-]+) +([^ #\r\n]+) *\r?$', 'tokens', 'lineanchors');
  list = reshape([lines{:}], 2, [])';
  if isempty(list)
    error('build_zelrot: %s lists no sources', fullfile(srcdir, 'sources.txt'));
  end
end

% The paths of one kind, in the list's order.
function paths = listed(list, kind)
  paths = list(strcmp(list(:, 1), kind), 2)';
end

% The gateway of a module: mex/<name>.cpp, which the list must name.
function path = gateway_of(list, name)
  path = {['mex/' name '.cpp']};
  if ~any(strcmp(listed(list, 'gateway'), path{1}))
    error('build_zelrot: src/sources.txt lists no gateway %s', path{1});
  end
end

% The module's sources for a target: the zelrot gateway and the kernels,
% sorted, with the x87 forms only for x86 with GCC or Clang.
function sources = module_sources(list, target)
  kernels = listed(list, 'kernel');
  if has_x87_forms(target)
    kernels = [kernels, listed(list, 'kernel-x87')];
  end
  sources = sort([gateway_of(list, 'zelrot'), kernels]);
end

% The target this host builds for: Octave's own host type (its compiler is
% GCC or Clang), or MATLAB's architecture.
function target = this_target(is_octave)
  if is_octave
    target = computer();
  else
    target = computer('arch');
  end
end

% True for x86 targets with GCC or Clang, where the x87 forms compile.
function yes = has_x87_forms(target)
  switch target
    case {'glnxa64', 'glnx86', 'maci64'}
      yes = true;  % GCC or Clang
    case {'win64', 'win32'}
      yes = false;
      if exist('OCTAVE_VERSION', 'builtin') == 0
        try
          cc = mex.getCompilerConfigurations('C++', 'Selected');
          yes = ~isempty(cc) && strcmpi(cc(1).Manufacturer, 'GNU');
        catch
          yes = false;
        end
      end
    case 'maca64'
      yes = false;
    otherwise  % a GNU host type
      yes = ~isempty(regexp(target, '^(x86_64|amd64|i[3-6]86)-', 'once'));
  end
end

function make_folder(folder)
  if ~exist(folder, 'dir')
    [ok, msg] = mkdir(folder);
    if ~ok
      error('build_zelrot: cannot create folder %s: %s', folder, msg);
    end
  end
end

function restore_environment(names, saved)
  for i = 1:numel(names)
    if isempty(saved{i})
      unsetenv(names{i});
    else
      setenv(names{i}, saved{i});
    end
  end
end

% Back to the caller's folder and the build folder removed, whatever happened.
function leave_build(here, work, is_octave)
  cd(here);
  if exist(work, 'dir')
    if is_octave
      old = confirm_recursive_rmdir(false);
      rmdir(work, 's');
      confirm_recursive_rmdir(old);
    else
      rmdir(work, 's');
    end
  end
end

% A copy that no shell or pattern matching sees: Octave's copyfile hands the
% names to cp through the shell.
function copy_bytes(from, to)
  [in, msg] = fopen(from, 'r');
  if in < 0
    error('build_zelrot: cannot read %s: %s', from, msg);
  end
  data = fread(in, Inf, '*uint8');
  fclose(in);
  [out, msg] = fopen(to, 'w');
  if out < 0
    error('build_zelrot: cannot write %s: %s', to, msg);
  end
  count = fwrite(out, data, 'uint8');
  status = fclose(out);
  if count ~= numel(data) || status ~= 0
    error('build_zelrot: cannot write %s', to);
  end
end

% A relative folder taken from the current one, so that the module's name
% stays right after the build has changed folders. A leading ~ is the home
% folder to the hosts' file functions, so such a name is already absolute.
function folder = absolute_folder(folder)
  if isempty(regexp(folder, '^([\\/~]|[A-Za-z]:)', 'once'))
    folder = fullfile(pwd, folder);
  end
end

% The same folder reached by two spellings counts as one.
function same = same_folder(a, b)
  here = pwd;
  cd(a);
  a = pwd;
  cd(b);
  b = pwd;
  cd(here);
  same = strcmp(a, b);
end
