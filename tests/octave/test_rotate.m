function test_rotate(moddir)
% zelrot_rotate as build_zelrot placed it beside the module: its own test
% blocks (the raw call's samples bit for bit, the defaults, fresh outputs,
% the refusals) run against that module.
  use_module(moddir);
  found = which('zelrot_rotate');
  assert(strcmp(found, fullfile(moddir, 'zelrot_rotate.m')), 'zelrot_rotate resolves to %s', found);
  [passed, total] = test('zelrot_rotate', 'quiet', stdout);
  assert(total > 0 && passed == total, 'zelrot_rotate: %d of %d test blocks passed', passed, total);
end
