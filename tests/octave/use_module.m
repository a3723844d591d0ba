function use_module(moddir)
% Puts the module built by test_build first on the path and makes sure it,
% not the help file beside it, is what a call reaches.
  addpath(moddir);
  found = which('zelrot');
  assert(strcmp(found, fullfile(moddir, 'zelrot.mex')), 'zelrot resolves to %s', found);
  assert(exist('zelrot') == 3, 'zelrot is not a compiled module');
end
