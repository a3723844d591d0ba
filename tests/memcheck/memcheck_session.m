function memcheck_session(moddir)
% The Octave session that scripts/memcheck.sh runs under valgrind: the module
% built into moddir, every message it gives (test_messages), then one 2-D and
% one 3-D call checked against results known exactly, then zelrot_rotate
% (through its compiled part) with each class of argument, against the raw
% call, and with arguments it declines; then its resampling options.
  test_messages(moddir);

  % 2-D, angle 0 and a whole-numbered centre: an exact copy.
  in = img(9, 7);
  out = zeros(size(in), 'single');
  zelrot(in, out, single(0), 'linear', single([4 3]));
  assert(same_bits(out, in), '2-D copy differs');
  % 2-D at 30 degrees: every sample written, the input untouched.
  out = nan(size(in), 'single');
  zelrot(in, out, single(30), 'linear', single([4 3]));
  assert(!any(isnan(out(:))) && same_bits(in, img(9, 7)), '2-D turn');

  % 3-D, a quarter turn about z (exact in 3-D) about a whole-numbered centre:
  % output (x, y, z) = input (c + (y - c), c - (x - c), z).
  vol = img(5, 5, 3);
  out = zeros(size(vol), 'single');
  zelrot(vol, out, single([90 0 0]), 'linear', single([2 2 1]));
  expected = zeros(size(vol), 'single');
  for x = 0:4
    for y = 0:4
      expected(x + 1, y + 1, :) = vol(y + 1, 4 - x + 1, :);
    end
  end
  assert(same_bits(out, expected), '3-D quarter turn differs');
  % zelrot_rotate: every class its compiled part converts (and int64, which
  % it declines), the raw call's samples; then calls it declines or refuses.
  img2 = double(img(17, 9)) * 100;
  vol3 = double(img(7, 6, 5)) * 100;
  for c = {@double, @single, @int8, @uint8, @int16, @uint16, @int32, @uint32, @int64}
    convert = c{1};
    out = zeros(17, 9, 'single');
    zelrot(single(convert(img2)), out, single(convert(30)), 'linear', single([8 4]));
    assert(same_bits(zelrot_rotate(convert(img2), convert(30)), out), 'zelrot_rotate, image');
    out = zeros(7, 6, 5, 'single');
    zelrot(single(convert(vol3)), out, single(convert([30 20 10])), 'linear', single([1 2 3]));
    assert(same_bits(zelrot_rotate(convert(vol3), convert([30 20 10]), convert([1 2 3])), out), ...
           'zelrot_rotate, volume');
  end
  zelrot_rotate(zeros(0, 4), 10);
  % Outputs of 64 KiB and more come from Octave's zeros().
  big = double(img(48, 40, 20));
  out = zeros(48, 40, 20, 'single');
  zelrot(single(big), out, single([30 20 10]), 'linear', single([24 20 10]));
  assert(same_bits(zelrot_rotate(big, [30 20 10]), out), 'zelrot_rotate, large volume');
  zelrot_batch(single(big), single([30 20 10; 0 0 0]), single([24 20 10]), 2);
  % The in-place form, and outputs it refuses (their message names a size).
  out = zeros(48, 40, 20, 2, 'single');
  zelrot_batch(single(big), single([30 20 10; 0 0 0]), single([24 20 10]), 2, out);
  for wrong = {zeros(48, 40, 20, 'single'), complex(out), single(big)}
    try
      zelrot_batch(single(big), single([30 20 10]), single([24 20 10]), 2, wrong{1});
    catch
    end
  end
  zelrot_rotate(single(img2), [30 0 10]);
  misuses = {{img2}, {'x', 3}, {img2, [1 2]}, {complex(img2, 1), 3}, {img2, 3, [1 2 3]}, ...
             {vol3, 3}, {sparse(img2), 30}, {true(3), 1}, {img2, 3, 'Threads', 2}};
  for i = 1:numel(misuses)
    try
      zelrot_rotate(misuses{i}{:});
    catch
    end
  end
  % The resampling options through their compiled part: every method, the
  % classes nearest keeps, shifts, matrices, loose frames, several
  % orientations on threads, a large output, and the refusals.
  for m = {'nearest', 'linear', 'cubic'}
    got = zelrot_rotate(img2, 30, 'Method', m{1}, 'FillValue', NaN, 'Shift', [0.5 -1]);
    assert(isequal(size(got), size(img2)), 'resampling, image');
    zelrot_rotate(vol3, [30 20 10; 0 90 0], 'Method', m{1}, 'BoundingBox', 'loose', ...
                  'Threads', 3);
    zelrot_rotate(vol3, [], [2.5 2 1.5], 'Matrix', [0 -1 0; 1 0 0; 0 0 1], 'Method', m{1});
  end
  for c = {@logical, @int8, @uint16, @int32, @int64}
    zelrot_rotate(c{1}(img2 > 50), 45, 'Method', 'nearest', 'FillValue', 1, 'Threads', 2);
  end
  zelrot_rotate(big, [30 20 10], 'Method', 'cubic', 'Threads', 4);
  for args = {{img2, 30, 'Method', 'bicubic'}, ...
              {int8(img2), 30, 'Method', 'nearest', 'FillValue', 300}, ...
              {img2, [], 'Matrix', 2 * eye(2)}, {img2, 30, 'Shift', [1 2 3]}}
    try
      zelrot_rotate(args{1}{:});
    catch
    end
  end
  disp('memcheck session: all calls done');
end
