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
  assert(isfile(fullfile(moddir, 'zelrot_batch.mex')), 'no zelrot_batch.mex beside it');
  for f = {'zelrot_rotate_mex.mex', 'zelrot_rotate_mex.m', 'zelrot_resample_mex.mex', ...
           'zelrot_resample_mex.m'}
    assert(isfile(fullfile(moddir, 'private', f{1})), 'no private/%s', f{1});
  end

  check_compiles(root, cxx_log);
end
