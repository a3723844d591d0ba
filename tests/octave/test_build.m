function test_build(root, moddir, cxx_log)
% Builds the module for real with build_zelrot.m, into the build tree, and
% checks the flags that reached the compiler. A CXXFLAGS left in the
% environment must neither reach the build nor be lost after it.
  if exist(cxx_log, 'file')
    delete(cxx_log);
  end
  addpath(root);
  setenv('CXXFLAGS', '-ffast-math');
  module = build_zelrot(moddir);
  assert(strcmp(getenv('CXXFLAGS'), '-ffast-math'), 'CXXFLAGS not restored');

  assert(strcmp(module, fullfile(moddir, 'zelrot.mex')));
  assert(isfile(module), 'no module at %s', module);
  assert(isfile(fullfile(moddir, 'zelrot.m')), 'help file not copied');

  lines = strsplit(fileread(cxx_log), "\n");
  compiles = lines(~cellfun(@isempty, regexp(lines, '(^|\s)-c(\s|$)', 'once')));
  kernels = dir(fullfile(root, 'src', 'rotation*.cpp'));
  sources = [{'zelrot.cpp'}, {kernels.name}];
  assert(any(strcmp(sources, 'rotation_entry.cpp')), 'no entry point file among %s', ...
         strjoin(sources, ' '));
  assert(numel(compiles) == numel(sources), 'expected %d compile commands, got:\n%s', ...
         numel(sources), strjoin(compiles, "\n"));
  for i = 1:numel(sources)
    hit = ~cellfun(@isempty, strfind(compiles, ['src/' sources{i}]));
    assert(any(hit), 'no compile command for %s', sources{i});
  end
  for i = 1:numel(compiles)
    words = strsplit(compiles{i}, ' ');
    assert(any(strcmp(words, '-ffp-contract=off')), 'no -ffp-contract=off in: %s', compiles{i});
    assert(any(strcmp(words, '-std=c++17')), 'no -std=c++17 in: %s', compiles{i});
    % GCC takes the last -ffp-contract given; it must be ours.
    contract = words(strncmp(words, '-ffp-contract=', 14));
    assert(strcmp(contract{end}, '-ffp-contract=off'), 'contraction re-enabled in: %s', compiles{i});
    relaxing = {'-ffast-math', '-Ofast', '-ffinite-math-only', '-freciprocal-math', '-march=native'};
    for f = relaxing
      assert(~any(strcmp(words, f{1})), '%s in: %s', f{1}, compiles{i});
    end
  end
end
