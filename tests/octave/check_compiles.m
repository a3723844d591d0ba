function check_compiles(root, cxx_log)
% The compiler commands recorded in cxx_log (by logging_cxx.sh): one compile
% of each source each module is built from on this host (build_zelrot's
% list, which the tree's own list is checked against): the zelrot module's
% sources, then src/mex/zelrot_batch.cpp, src/batch/batch.cpp and the same kernels for
% zelrot_batch, then src/mex/zelrot_rotate_mex.cpp, src/batch/batch.cpp and the
% kernels for zelrot_rotate's compiled part, then src/mex/zelrot_resample_mex.cpp,
% src/batch/batch.cpp and the kernels for that of its resampling options, then
% src/mex/octave_new_array.cpp for the function that makes their outputs; each with -std=c++17, with -ffp-contract=off
% as the last word on contraction, and with nothing that relaxes IEEE
% arithmetic.
  lines = strsplit(fileread(cxx_log), "\n");
  compiles = lines(~cellfun(@isempty, regexp(lines, '(^|\s)-c(\s|$)', 'once')));
  here = pwd;
  cd(root);
  module = build_zelrot('-sources');
  cd(here);
  kernels = module(~strcmp(module, 'mex/zelrot.cpp'));
  sources = [module, {'mex/zelrot_batch.cpp', 'batch/batch.cpp'}, kernels, ...
             {'mex/zelrot_rotate_mex.cpp', 'batch/batch.cpp'}, kernels, ...
             {'mex/zelrot_resample_mex.cpp', 'batch/batch.cpp'}, kernels, {'mex/octave_new_array.cpp'}];
  assert(any(strcmp(sources, 'platforms/entry.cpp')), 'no entry point file among %s', ...
         strjoin(sources, ' '));
  assert(numel(compiles) == numel(sources), 'expected %d compile commands, got:\n%s', ...
         numel(sources), strjoin(compiles, "\n"));
  for i = 1:numel(sources)
    hit = ~cellfun(@isempty, regexp(compiles, ['(^|\s|/)' regexptranslate('escape', sources{i}) '(\s|$)'], 'once'));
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
