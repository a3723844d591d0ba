function test_rotate(moddir)
% zelrot_rotate as build_zelrot placed it beside the module: its own test
% blocks (the raw call's samples bit for bit, the defaults, fresh outputs,
% K rows of angles, the refusals) run against that module, with the common
% calls taken by the compiled private/zelrot_rotate_mex, and then once more
% from a copy of the folder without the batch function zelrot_batch and
% without the compiled part, as a 32-bit build has it: the common calls then
% take the interpreted private/zelrot_rotate_mex and several rows one raw
% call each, with the same results; the resampling options, which only the
% compiled part has, are refused there by the interpreted
% private/zelrot_resample_mex.
  use_module(moddir);
  found = which('zelrot_rotate');
  assert(strcmp(found, fullfile(moddir, 'zelrot_rotate.m')), 'zelrot_rotate resolves to %s', found);
  compiled = fullfile(moddir, 'private', 'zelrot_rotate_mex.mex');
  assert(isfile(compiled), 'no compiled %s', compiled);
  [passed, total] = test('zelrot_rotate', 'quiet', stdout);
  assert(total > 0 && passed == total, 'zelrot_rotate: %d of %d test blocks passed', passed, total);

  plain = tempname();
  mkdir(plain);
  cleanup = onCleanup(@() remove_folder(plain));
  names = readdir(moddir);
  for i = 1:numel(names)
    if isempty(regexp(names{i}, '^(\.|zelrot_batch|private$)', 'once'))
      copyfile(fullfile(moddir, names{i}), plain);
    end
  end
  mkdir(fullfile(plain, 'private'));
  copyfile(fullfile(moddir, 'private', 'zelrot_rotate_mex.m'), fullfile(plain, 'private'));
  copyfile(fullfile(moddir, 'private', 'zelrot_resample_mex.m'), fullfile(plain, 'private'));
  rmpath(moddir);
  clear('zelrot', 'zelrot_batch', 'zelrot_rotate');
  use_module(plain);
  assert(exist('zelrot_batch') == 0, 'zelrot_batch is still reachable: %s', which('zelrot_batch'));
  assert(numel(readdir(fullfile(plain, 'private'))) == 4, ...
         'the copy''s private folder holds more than the interpreted forms');
  [passed, total] = test('zelrot_rotate', 'quiet', stdout);
  assert(total > 0 && passed == total, ...
         'zelrot_rotate without zelrot_batch and the compiled part: %d of %d test blocks passed', ...
         passed, total);
  for args = {{'Method', 'nearest'}, {'FillValue', 1}, {'Shift', [1 1]}, ...
               {'BoundingBox', 'loose'}}
    try
      zelrot_rotate(single(magic(4)), 30, args{1}{:});
      error('option %s: no error', args{1}{1});
    catch err
      assert(strcmp(err.identifier, 'zelrot_rotate:platform'), 'option %s: %s (%s)', ...
             args{1}{1}, err.message, err.identifier);
      assert(strncmp(err.message, 'zelrot_rotate: ', 15), 'option %s: %s', args{1}{1}, ...
             err.message);
    end
  end
  rmpath(plain);
  clear('zelrot', 'zelrot_rotate');
end

function remove_folder(folder)
  old = confirm_recursive_rmdir(false);
  rmdir(folder, 's');
  confirm_recursive_rmdir(old);
end
