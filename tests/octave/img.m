function a = img(varargin)
% A recognisable array of the given size: img(4, 4), img([4 4 2]), or
% img(size, class). Made afresh on every call, so it shares storage with
% nothing and tells whether an earlier one was written to.
  if numel(varargin) == 2 && ischar(varargin{2})
    sz = varargin{1};
    cls = varargin{2};
  else
    sz = [varargin{:}];
    cls = 'single';
  end
  a = cast(reshape(1:prod(sz), [sz 1 1]) * 0.25 + 7, cls);
end
