function test_threads(moddir)
% The threaded calls as Octave makes them: a large rotation through
% zelrot_rotate on the host's threads (and 'Threads', N) gives the raw
% call's samples bit for bit; the outputs of both compiled functions come
% from __zelrot_new_array__ in the module folder's private/ folder (bound to
% that file, whatever else is on the path) or, where it is missing, from
% zeros(), with the same samples; and zelrot_batch, cleared while its
% threads wait, serves the next call.
  use_module(moddir);
  rand('state', 5);
  vol = single(rand(64, 64, 64) * 2 - 1);
  img = single(rand(600, 500) * 2 - 1);
  angles = single([30 20 40]);
  want_vol = raw(vol, angles, single([32 32 32]));
  want_img = raw(img, single(30), single([299.5 249.5]));

  % zelrot_rotate: the host's threads, a given count, and a double IN
  % (converted on the threads too).
  cases = {
    {vol, [30 20 40]},                      want_vol
    {vol, [30 20 40], 'Threads', 3},        want_vol
    {vol, [30 20 40], 'threads', 1},        want_vol
    {double(vol), [30 20 40], 'Threads', 4}, want_vol
    {img, 30},                              want_img
    {img, 30, [299.5 249.5], 'Threads', 15}, want_img
  };
  for i = 1:rows(cases)
    got = zelrot_rotate(cases{i, 1}{:});
    assert(isa(got, 'single') && isequal(size(got), size(cases{i, 2})), 'case %d: shape', i);
    assert(same_bits(got, cases{i, 2}), 'zelrot_rotate case %d: not the raw call''s samples', i);
  end

  % The outputs came from the private function, bound to its file.
  found = which('__zelrot_new_array__');
  assert(strcmp(found, fullfile(moddir, 'private', '__zelrot_new_array__.oct')), ...
         '__zelrot_new_array__ resolves to %s', found);
  % A function of that name first on the path does not stand in for it.
  decoy = tempname();
  mkdir(decoy);
  fid = fopen(fullfile(decoy, '__zelrot_new_array__.m'), 'w');
  fprintf(fid, ['function a = __zelrot_new_array__(varargin)\n' ...
                '  setenv(''ZELROT_DECOY'', ''called'');\n  a = zeros(1, ''single'');\nend\n']);
  fclose(fid);
  addpath(decoy);
  out = zelrot_batch(vol, [angles; angles], single([32 32 32]), 4);
  assert(same_bits(out(:, :, :, 2), want_vol), 'batch beside a decoy: not the raw samples');
  assert(isempty(getenv('ZELROT_DECOY')), 'the decoy on the path was called');
  rmpath(decoy);
  delete(fullfile(decoy, '__zelrot_new_array__.m'));
  rmdir(decoy);

  % Cleared while its threads wait, then called again.
  for round = 1:3
    out = zelrot_batch(vol, angles, single([32 32 32]), 8);
    assert(same_bits(out, want_vol), 'batch round %d: not the raw samples', round);
    clear zelrot_batch
  end

  % A module folder without the .oct file: zeros() gives the outputs.
  copy = tempname();
  mkdir(copy);
  mkdir(fullfile(copy, 'private'));
  for f = {'zelrot.mex', 'zelrot_batch.mex', 'zelrot_rotate.m', 'zelrot.m', 'zelrot_batch.m', ...
           fullfile('private', 'zelrot_rotate_mex.mex')}
    copyfile(fullfile(moddir, f{1}), fullfile(copy, f{1}));
  end
  rmpath(moddir);
  addpath(copy);
  clear zelrot_batch zelrot_rotate zelrot_rotate_mex
  out = zelrot_batch(vol, angles, single([32 32 32]), 4);
  assert(same_bits(out, want_vol), 'batch without the .oct: not the raw samples');
  out = zelrot_rotate(img, 30);
  assert(same_bits(out, want_img), 'zelrot_rotate without the .oct: not the raw samples');
  rmpath(copy);
  clear zelrot_batch zelrot_rotate zelrot_rotate_mex
  confirm_recursive_rmdir(false, 'local');
  rmdir(copy, 's');
  addpath(moddir);
end

function out = raw(in, angles, center)
  out = zeros(size(in), 'single');
  zelrot(in, out, angles, 'linear', center);
end

function same = same_bits(a, b)
  same = isequal(size(a), size(b)) && isequal(typecast(a(:), 'uint32'), typecast(b(:), 'uint32'));
end
