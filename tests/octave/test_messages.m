function test_messages(moddir)
% Every message as Octave reports it, what is printed before it, and the
% output argument left exactly as it was by every refused call.
  use_module(moddir);
  m = zelrot_messages();
  one = single(0);
  c2 = single([1 1]);
  c3 = single([1 1 1]);
  a3 = single([0 0 0]);
  % {what, outputs asked for, arguments, printed before the message, message}
  cases = {
    'no inputs',             0, {},                                            '0', m.usage
    '4 inputs',              0, {img(4, 4), img(4, 4), one, 'linear'},         '4', m.usage
    '6 inputs',              0, {img(4, 4), img(4, 4), one, 'linear', c2, 1},  '6', m.usage
    '4 inputs, 2 outputs',   2, {img(4, 4), img(4, 4), one, 'linear'},         '4', m.usage
    '2 outputs',             2, {img(4, 4), img(4, 4), one, 'linear', c2},     '',  m.outputs
    'input double',          0, {ones(4), img(4, 4), one, 'linear', c2},       '',  m.single
    'output double',         0, {img(4, 4), img([4 4], 'double'), one, 'linear', c2},      '',  m.single
    'output int32',          0, {img(4, 4), img([4 4], 'int32'), one, 'linear', c2}, '', m.single
    '2-D with 3-D',          0, {img(4, 4), img(4, 4, 2), one, 'cubic', c2},   '',  m.dims
    'Linear',                0, {img(4, 4), img(4, 4), one, 'Linear', c2},     '',  m.interp
    'LINEAR',                0, {img(4, 4), img(4, 4), one, 'LINEAR', c2},     '',  m.interp
    'trailing blank',        0, {img(4, 4), img(4, 4), one, 'linear ', c2},    '',  m.interp
    'lin',                   0, {img(4, 4), img(4, 4), one, 'lin', c2},        '',  m.interp
    'not text',              0, {img(4, 4), img(4, 4), one, 5, c2},            '',  m.interp
    'text in a cell',        0, {img(4, 4), img(4, 4), one, {'linear'}, c2},   '',  m.interp
    'third size differs',    0, {img(4, 4, 2), img(4, 4, 3), a3, 'linear', c3}, '', m.volume_size
    'first size differs',    0, {img(3, 4, 2), img(4, 4, 2), a3, 'linear', c3}, '', m.volume_size
    '64x64 with 64x32',      0, {img(64, 64), img(64, 32), one, 'linear', c2}, '',  m.image_size
    'angle double',          0, {img(4, 4), img(4, 4), 0, 'linear', c2},       '',  m.angles
    'angle empty',           0, {img(4, 4), img(4, 4), single([]), 'linear', c2}, '', m.angles
    'two angles, 3-D',       0, {img(4, 4, 2), img(4, 4, 2), single([0 0]), 'linear', c3}, '', m.angles
    'center double',         0, {img(4, 4), img(4, 4), one, 'linear', [1 1]},  '',  m.center
    'center of 1, 2-D',      0, {img(4, 4), img(4, 4), one, 'linear', single(1)}, '', m.center
    'center of 2, 3-D',      0, {img(4, 4, 2), img(4, 4, 2), a3, 'linear', c2}, '', m.center
  };
  for i = 1:rows(cases)
    [what, nout, args, printed, message] = cases{i, :};
    [got_printed, got_message] = call(nout, args);
    assert(strcmp(got_message, message), '%s: message\n  [%s]\nexpected\n  [%s]', ...
           what, got_message, message);
    assert(strcmp(got_printed, printed), '%s: printed [%s], expected [%s]', ...
           what, got_printed, printed);
    if numel(args) >= 2 && isnumeric(args{2})
      assert(same_bits(args{2}, img(size(args{2}), class(args{2}))), ...
             '%s: output argument changed', what);
    end
  end

  % The same storage as input and output: the array itself, or a copy that
  % still shares its storage.
  a = img(4, 4);
  [~, msg] = call(0, {a, a, one, 'linear', c2});
  assert(strcmp(msg, m.shared), 'same array: %s', msg);
  b = a;
  [~, msg] = call(0, {a, b, one, 'linear', c2});
  assert(strcmp(msg, m.shared), 'shared copy: %s', msg);
  assert(same_bits(a, img(4, 4)), 'input changed');

  % Empty arrays have nothing to write and raise nothing, even when shared.
  e = zeros(0, 3, 'single');
  [printed, msg] = call(0, {e, e, one, 'linear', c2});
  assert(isempty(msg) && isempty(printed), 'empty arrays: [%s] [%s]', printed, msg);

  check_overlapping_ranges(m);
  check_complex(m);
end

% Octave passes a contiguous range such as A(:, 2:7) as a view into A's
% storage: ranges that share any sample are refused and A stays as it was;
% ranges that only touch are turned, and the result lands in A itself.
function check_overlapping_ranges(m)
  one = single(0);
  c2 = single([3.5 2.5]);
  % {input columns, output columns}
  overlapping = {1:6, 2:7; 2:7, 1:6; 1:4, 4:7; 4:7, 1:4; 1:7, 1:7};
  for i = 1:rows(overlapping)
    [from, to] = overlapping{i, :};
    A = img(8, 7);
    [~, msg] = call(0, {A(:, from), A(:, to), single(30), 'linear', c2});
    assert(strcmp(msg, m.shared), 'columns %d:%d onto %d:%d: [%s]', ...
           from(1), from(end), to(1), to(end), msg);
    assert(same_bits(A, img(8, 7)), 'columns %d:%d onto %d:%d changed A', ...
           from(1), from(end), to(1), to(end));
  end
  V = img(4, 4, 3);
  [~, msg] = call(0, {V(:, :, 1:2), V(:, :, 2:3), single([0 0 0]), 'linear', single([1 1 1])});
  assert(strcmp(msg, m.shared), 'overlapping slices: [%s]', msg);
  assert(same_bits(V, img(4, 4, 3)), 'overlapping slices changed V');

  A = img(8, 6);
  [printed, msg] = call(0, {A(:, 1:3), A(:, 4:6), one, 'linear', single([1 1])});
  assert(isempty(msg) && isempty(printed), 'touching ranges: [%s] [%s]', printed, msg);
  fresh = img(8, 6);
  assert(same_bits(A, [fresh(:, 1:3), fresh(:, 1:3)]), 'touching ranges: A not as expected');
end

% A complex input or output is refused, the output left as it was.
function check_complex(m)
  c2 = single([1 1]);
  z = complex(img(4, 4), img(4, 4));
  [~, msg] = call(0, {z, zeros(4, 'single'), single(30), 'linear', c2});
  assert(strcmp(msg, m.complex), 'complex input: [%s]', msg);
  out = complex(img(4, 4), img(4, 4));
  [~, msg] = call(0, {img(4, 4), out, single(30), 'linear', c2});
  assert(strcmp(msg, m.complex), 'complex output: [%s]', msg);
  assert(iscomplex(out) && same_bits(real(out), img(4, 4)) && same_bits(imag(out), img(4, 4)), ...
         'complex output changed');
  vol = complex(img(4, 4, 2), img(4, 4, 2));
  [~, msg] = call(0, {vol, zeros(4, 4, 2, 'single'), single([0 0 0]), 'linear', single([1 1 1])});
  assert(strcmp(msg, m.complex), 'complex volume: [%s]', msg);
end

function [printed, message] = call(nout, args)
  message = '';
  printed = evalc('message = invoke(nout, args);');
end

function message = invoke(nout, args)
  message = '';
  try
    switch nout
      case 0
        zelrot(args{:});
      case 2
        [r, s] = zelrot(args{:});
    end
  catch err
    message = err.message;
  end
end
