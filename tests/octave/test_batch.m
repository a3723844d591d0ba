function test_batch(moddir)
% zelrot_batch as Octave calls it: every orientation's output bit for bit the
% raw zelrot call's, at 1, 2, 3 and every thread, for K = 1, 2 and 7, on
% images and volumes of odd sizes; the shapes of its outputs (K = 0 too); and
% every refusal with its identifier, the message Octave shows.
  use_module(moddir);
  found = which('zelrot_batch');
  assert(strcmp(found, fullfile(moddir, 'zelrot_batch.mex')), 'zelrot_batch resolves to %s', found);
  check_equal_to_raw_calls();
  check_shapes();
  check_refusals();
end

function check_equal_to_raw_calls()
  rand('state', 19);
  every = max(4, nproc());
  % {input, angle columns, centre}: odd sizes that no band count divides
  cases = {
    single(rand(333, 211) * 2 - 1),      1, single([166.25 63.3])
    single(rand(37, 41, 45) * 2 - 1),    3, single([18 20.5 21.75])
    single(rand(61, 67, 5) * 2 - 1),     3, single([30 33 2])
    single(rand(129, 131) * 2 - 1),      1, single([64 65.5])
  };
  % (An image turned by three angles, as a volume of one slice, has no raw
  % call to compare with: the raw call turns every 2-D array in 2-D. The
  % C++ tests compare it with the 3-D kernel.)
  for i = 1:rows(cases)
    [in, columns, centre] = cases{i, :};
    for k = [1 2 7]
      angles = single(rand(k, columns) * 800 - 400);
      angles(1) = 30;
      for threads = [1 2 3 every]
        out = zelrot_batch(in, angles, centre, threads);
        for j = 1:k
          want = zeros(size(in), 'single');
          zelrot(in, want, angles(j, :), 'linear', centre);
          if columns == 3
            got = out(:, :, :, j);
          else
            got = out(:, :, j);
          end
          assert(same_bits(reshape(got, size(want)), want), ...
                 'case %d, K %d, %d threads: orientation %d differs from the raw call', ...
                 i, k, threads, j);
        end
      end
    end
  end
end

function check_shapes()
  im = img(7, 5);
  vol = img(7, 5, 3);
  c2 = single([3 2]);
  c3 = single([3 2 1]);
  % {input, angles, centre, threads, size of the output}
  cases = {
    im,  single([10; 20; 30]),      c2, 2,        [7 5 3]
    im,  single(10),                c2, 1,        [7 5]
    im,  single([1 2 3; 4 5 6]),    c3, single(2), [7 5 1 2]
    vol, single([1 2 3; 4 5 6]),    c3, int32(3), [7 5 3 2]
    vol, single([1 2 3]),           c3, 1e9,      [7 5 3]
    im,  zeros(0, 1, 'single'),     c2, 2,        [7 5 0]
    vol, zeros(0, 3, 'single'),     c3, 2,        [7 5 3 0]
    im,  single([10; 20]),          c2', 2,       [7 5 2]
  };
  for i = 1:rows(cases)
    [in, angles, centre, threads, want] = cases{i, :};
    out = zelrot_batch(in, angles, centre, threads);
    assert(isa(out, 'single') && isreal(out), 'case %d: not real single', i);
    assert(isequal(size(out), want), 'case %d: size %s, want %s', i, mat2str(size(out)), mat2str(want));
  end
end

function check_refusals()
  usage = 'Four inputs required: out = zelrot_batch(input, angles, center, threads).';
  input = 'Input must be a real single image (N-by-M) or volume (N-by-M-by-P).';
  angles = ['Angles must be a real single matrix with one row per orientation: 1 column (phi) ' ...
            'to turn an image, 3 columns (phi, psi, theta) to turn a volume.'];
  volume_angles = 'A volume is turned by three angles: angles must have 3 columns (phi, psi, theta).';
  center2 = 'Center must be a real single vector of 2 elements for image turns.';
  center3 = 'Center must be a real single vector of 3 elements for volume turns.';
  threads = 'Threads must be a real whole number of at least 1.';
  im = img(5, 4);
  vol = img(5, 4, 3);
  a1 = single([10; 20]);
  a3 = single([1 2 3]);
  c2 = single([1 1]);
  c3 = single([1 1 1]);
  % {what, arguments, identifier, message}
  cases = {
    'no inputs',            {},                                   'usage',   usage
    'three inputs',         {im, a1, c2},                         'usage',   usage
    'five inputs',          {im, a1, c2, 2, 2},                   'usage',   usage
    'double input',         {double(im), a1, c2, 2},              'input',   input
    'complex input',        {complex(im), a1, c2, 2},             'input',   input
    '4-D input',            {img(2, 2, 2, 2), a3, c3, 2},         'input',   input
    'text input',           {'abc', a1, c2, 2},                   'input',   input
    'double angles',        {im, double(a1), c2, 2},              'angles',  angles
    'complex angles',       {im, complex(a1), c2, 2},             'angles',  angles
    'two columns',          {im, single([1 2]), c2, 2},           'angles',  angles
    'a volume, one angle',  {vol, a1, c2, 2},                     'angles',  volume_angles
    'double centre',        {im, a1, double(c2), 2},              'center',  center2
    '3 centre elements',    {im, a1, c3, 2},                      'center',  center2
    '2 centre elements',    {vol, a3, c2, 2},                     'center',  center3
    '0 threads',            {im, a1, c2, 0},                      'threads', threads
    '1.5 threads',          {im, a1, c2, 1.5},                    'threads', threads
    'NaN threads',          {im, a1, c2, NaN},                    'threads', threads
    'Inf threads',          {im, a1, c2, Inf},                    'threads', threads
    'two thread counts',    {im, a1, c2, [2 2]},                  'threads', threads
    'logical threads',      {im, a1, c2, true},                   'threads', threads
    'complex threads',      {im, a1, c2, complex(2, 1)},          'threads', threads
  };
  for i = 1:rows(cases)
    [what, args, id, message] = cases{i, :};
    try
      out = zelrot_batch(args{:});
      error('test_batch:missed', '%s: no error', what);
    catch err
      assert(strcmp(err.identifier, ['zelrot_batch:' id]), '%s: identifier %s', what, err.identifier);
      assert(strcmp(err.message, ['zelrot_batch: ' message]), '%s: message "%s"', what, err.message);
    end
  end
  % Two outputs asked for.
  try
    [a, b] = zelrot_batch(im, a1, c2, 2);
    error('test_batch:missed', 'two outputs: no error');
  catch err
    assert(strcmp(err.identifier, 'zelrot_batch:outputs'), 'two outputs: identifier %s', err.identifier);
  end
end
