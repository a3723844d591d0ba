function test_batch(moddir)
% zelrot_batch as Octave calls it: every orientation's output bit for bit the
% raw zelrot call's, at 1, 2, 3 and every thread, for K = 1, 2 and 7, on
% images and volumes of odd sizes; the shapes of its outputs (K = 0 too);
% every refusal with its identifier, the message Octave shows; and the call
% that writes into an output the caller made: the allocating call's samples
% bit for bit, in that variable and those sharing its storage, and every
% output it cannot write refused with the output untouched.
  use_module(moddir);
  found = which('zelrot_batch');
  assert(strcmp(found, fullfile(moddir, 'zelrot_batch.mex')), 'zelrot_batch resolves to %s', found);
  check_equal_to_raw_calls();
  check_shapes();
  check_refusals();
  check_in_place();
  check_in_place_refusals();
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
  usage = ['Four or five inputs required: out = zelrot_batch(input, angles, center, threads), ' ...
           'or zelrot_batch(input, angles, center, threads, output) to write into output.'];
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
    'six inputs',           {im, a1, c2, 2, 2, 2},                'usage',   usage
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

% Into an output of the allocating call's size, made by the caller, the
% same samples bit for bit at 1, 2, 3 and every thread; the write reaches
% the variable and every one sharing its storage, and a range of a larger
% array (which Octave passes as a view into it) lands in that array.
function check_in_place()
  rand('state', 23);
  every = max(4, nproc());
  im = single(rand(33, 29) * 2 - 1);
  vol = single(rand(37, 41, 45) * 2 - 1);
  % {input, angles, centre}
  cases = {
    im,  single([30; -17.5; 250]),               single([16.25 14])
    im,  single(30),                              single([16.25 14])
    im,  single([30 20 10; 5 -40 90]),            single([16 14 0])
    im,  single([30 20 10]),                      single([16 14 0])
    vol, single([30 20 10; 5 -40 90; 1 2 3]),     single([18 20 22])
    vol, single([30 20 10]),                      single([18 20 22])
    im,  zeros(0, 1, 'single'),                   single([16.25 14])
    vol, zeros(0, 3, 'single'),                   single([18 20 22])
  };
  for i = 1:rows(cases)
    [in, angles, centre] = cases{i, :};
    for threads = [1 2 3 every]
      want = zelrot_batch(in, angles, centre, threads);
      out = sentinel(size(want));
      alias = out;
      zelrot_batch(in, angles, centre, threads, out);
      assert(same_bits(out, want), 'case %d, %d threads: not the allocating call''s samples', ...
             i, threads);
      assert(same_bits(alias, want), 'case %d: a variable sharing the output not written', i);
    end
  end
  % Pages 2 and 3 of a larger array, written through a range of it.
  angles = single([30; -17.5]);
  want = zelrot_batch(im, angles, single([16.25 14]), 2);
  pages = sentinel([33 29 4]);
  zelrot_batch(im, angles, single([16.25 14]), 2, pages(:, :, 2:3));
  before = sentinel([33 29 4]);
  assert(same_bits(pages(:, :, 2:3), want), 'range of pages: not the allocating call''s samples');
  assert(same_bits(pages(:, :, [1 4]), before(:, :, [1 4])), 'written outside the range');
end

% Outputs it cannot write into, each refused with zelrot_batch:output and
% the size it needs, the output (and the input) as they were; asking the
% in-place call for a result is refused as well.
function check_in_place_refusals()
  im = img(5, 4);
  vol = img(5, 4, 3);
  a1 = single([10; 20]);
  a3 = single([1 2 3; 4 5 6]);
  c2 = single([1 1]);
  c3 = single([1 1 1]);
  need = @(size) sprintf(['zelrot_batch: Output must be a real single array of size %s, ' ...
                          'as out = zelrot_batch(input, angles, center, threads) would ' ...
                          'return.'], size);
  shared = 'zelrot_batch: Output must not share storage with the input or the angles.';
  % {what, input, angles, centre, the output made afresh, message}
  cases = {
    'one turn too many',     im,  a1, c2, @() sentinel([5 4 3]),            need('5x4x2')
    'one turn too few',      im,  a1, c2, @() sentinel([5 4]),              need('5x4x2')
    'sizes swapped',         im,  a1, c2, @() sentinel([4 5 2]),            need('5x4x2')
    'another shape',         im,  a1, c2, @() sentinel([5 8]),              need('5x4x2')
    'double',                im,  a1, c2, @() double(sentinel([5 4 2])),    need('5x4x2')
    'int32',                 im,  a1, c2, @() int32(sentinel([5 4 2])),     need('5x4x2')
    'logical',               im,  a1, c2, @() true(5, 4, 2),                need('5x4x2')
    'complex',               im,  a1, c2, @() complex(sentinel([5 4 2]), 1), need('5x4x2')
    'sparse',                im,  a1, c2, @() sparse(double(sentinel([5 8]))), need('5x4x2')
    'a volume''s, without K', vol, a3, c3, @() sentinel([5 4 3]),           need('5x4x3x2')
    'image as volume, image turn''s shape', im, a3, c3, @() sentinel([5 4 2]), need('5x4x1x2')
    'image as volume, K = 1, 3-D', im, a3(1, :), c3, @() sentinel([5 4 2]), need('5x4')
  };
  for i = 1:rows(cases)
    [what, in, angles, centre, make, message] = cases{i, :};
    out = make();
    try
      zelrot_batch(in, angles, centre, 2, out);
      error('test_batch:missed', '%s: no error', what);
    catch err
      assert(strcmp(err.identifier, 'zelrot_batch:output'), '%s: identifier %s', ...
             what, err.identifier);
      assert(strcmp(err.message, message), '%s: message "%s"', what, err.message);
    end
    % (No NaN in them: isequal compares the complex and sparse ones too.)
    fresh = make();
    assert(strcmp(class(out), class(fresh)) && isequal(out, fresh) && ...
           iscomplex(out) == iscomplex(fresh), '%s: output changed', what);
  end

  % Storage shared with the input or the angles: the input itself, a copy
  % of it that still shares its storage, overlapping ranges of one array,
  % and a 1-by-1 image's angle (its output has the angle's shape).
  in = img(5, 4);
  copy = in;
  A = img(5, 7);
  dot = img(1, 1);
  angle = single(10);
  % {what, input, angles, centre, output}
  cases = {
    'the input itself',      in,        single(10), c2, in
    'a copy of the input',   in,        single(10), c2, copy
    'overlapping ranges',    A(:, 1:4), single(10), c2, A(:, 3:6)
    'the angle',             dot,       angle,      c2, angle
  };
  for i = 1:rows(cases)
    [what, input, angles, centre, out] = cases{i, :};
    try
      zelrot_batch(input, angles, centre, 2, out);
      error('test_batch:missed', '%s: no error', what);
    catch err
      assert(strcmp(err.identifier, 'zelrot_batch:output'), '%s: identifier %s', ...
             what, err.identifier);
      assert(strcmp(err.message, shared), '%s: message "%s"', what, err.message);
    end
  end
  assert(same_bits(in, img(5, 4)) && same_bits(copy, img(5, 4)), 'input changed');
  assert(same_bits(A, img(5, 7)) && same_bits(angle, single(10)), 'shared storage changed');

  % A result asked for, of the call that returns none.
  out = sentinel([5 4 2]);
  try
    r = zelrot_batch(im, a1, c2, 2, out);
    error('test_batch:missed', 'a result asked for: no error');
  catch err
    assert(strcmp(err.identifier, 'zelrot_batch:outputs'), 'a result: identifier %s', ...
           err.identifier);
    assert(strcmp(err.message, ['zelrot_batch: The in-place call returns nothing: ' ...
                                'zelrot_batch(input, angles, center, threads, output) writes ' ...
                                'into output.']), 'a result: message "%s"', err.message);
  end
  assert(same_bits(out, sentinel([5 4 2])), 'a result asked for: output changed');
end

% A single array of a pattern no turn gives, made afresh on every call.
function a = sentinel(sz)
  a = single(reshape(mod(0:prod(sz) - 1, 251) - 1000.5, [sz 1 1]));
end
