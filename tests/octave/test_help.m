function test_help(moddir)
% help zelrot shows the text of zelrot.m, though calls reach zelrot.mex in
% the same folder; and it lists every message the module raises.
  use_module(moddir);
  text = evalc('help zelrot');
  wanted = {"ZELROT(INPUT_IMAGE, OUTPUT_IMAGE, ANGLES, 'linear', CENTER)", ...
            'counted from 0', 'The first array dimension is x', 'in degrees', ...
            'first', 'phi about z, then theta about x, then psi about z', ...
            'carries +x towards +y', 'carries +y towards +z', 'becomes 0', ...
            "zeros(size(in), 'single')", 'Every variable', 'not an exact quarter turn', ...
            'read by their real part', 'cover OUTPUT_IMAGE too', 'up to 8 samples'};
  for i = 1:numel(wanted)
    assert(~isempty(strfind(text, wanted{i})), 'help lacks "%s"', wanted{i});
  end
  % Wrapped lines of the help would break the comparison, so compare words.
  flat = regexprep(text, '\s+', ' ');
  m = zelrot_messages();
  for f = fieldnames(m)'
    message = regexprep(m.(f{1})(numel('zelrot: ') + 1:end), '\s+', ' ');
    assert(~isempty(strfind(flat, message)), 'help lacks the message "%s"', message);
  end
end
