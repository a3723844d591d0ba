function t = same_bits(a, b)
% True when a and b have the same class, size and bits, NaN equal to NaN.
  t = strcmp(class(a), class(b)) && isequal(size(a), size(b));
  if t && isfloat(a)
    bits = {'uint32', 'uint64'}{1 + isa(a, 'double')};
    a = a(:);
    b = b(:);
    t = all(typecast(a, bits) == typecast(b, bits) | (isnan(a) & isnan(b)));
  elseif t
    t = isequal(a, b);
  end
end
