function test_build_paths(root, workdir)
% build_zelrot where folder names hold spaces and characters that mean
% something to a shell: a copy of the sources in such a folder, built into
% "out dir" given relative to the current folder and into a folder with more
% such characters, with the temporary folder there too. Each module must
% work, the source folder must stay as it was, nothing may be left in the
% temporary folder, and a failed build must leave the current folder as it
% was. A call without an output prints no "ans".
  % (Octave's file functions take a ~ after a blank for the home folder.)
  odd = 'it''s a "test" $HOME `id` (1) & ; #! * ? [a] {b}~ %s \t';
  if exist(workdir, 'dir')
    confirm_recursive_rmdir(false);
    rmdir(workdir, 's');
  end
  repo = fullfile(workdir, ['repo ' odd]);
  outside = fullfile(workdir, ['out ' odd]);
  temp = fullfile(workdir, ['tmp ' odd]);
  mkdir(fullfile(repo, 'src'));
  mkdir(fullfile(repo, 'toolbox'));
  mkdir(temp);
  copy_bytes(fullfile(root, 'build_zelrot.m'), fullfile(repo, 'build_zelrot.m'));
  for f = {'zelrot.m', 'zelrot_rotate.m', 'Contents.m'}
    copy_bytes(fullfile(root, 'toolbox', f{1}), fullfile(repo, 'toolbox', f{1}));
  end
  copy_folder(fullfile(root, 'src'), fullfile(repo, 'src'));
  before = tree(repo);

  setenv('TMPDIR', temp);
  addpath(repo);
  cd(workdir);
  printed = evalc('build_zelrot(''out dir'')');
  assert(isempty(regexp(printed, '(^|\n)ans =', 'once')), 'a call without an output printed: %s', printed);
  relative = fullfile(pwd, 'out dir');
  module = build_zelrot(outside);
  assert(strcmp(module, fullfile(outside, 'zelrot.mex')), 'module named %s', module);

  rand('state', 1);
  img = single(rand(9, 7));
  for out = {relative, outside}
    for f = {'zelrot.mex', 'zelrot.m', 'zelrot_rotate.m', 'Contents.m'}
      assert(isfile(fullfile(out{1}, f{1})), '%s not in %s', f{1}, out{1});
    end
    addpath(out{1});
    clear('zelrot', 'zelrot_rotate');
    assert(strcmp(which('zelrot'), fullfile(out{1}, 'zelrot.mex')), 'zelrot is %s', which('zelrot'));
    turned = zelrot_rotate(img, 90, [4 3]);
    expected = zeros(9, 7, 'single');
    zelrot(img, expected, single(90), 'linear', single([4 3]));
    assert(isequal(turned, expected) && any(turned(:) ~= 0), 'module in %s', out{1});
    rmpath(out{1});
  end
  assert(isequal(tree(repo), before), 'the source folder changed:\n%s', strjoin(tree(repo), "\n"));
  assert(isempty(tree(temp)), 'left in the temporary folder:\n%s', strjoin(tree(temp), "\n"));

  % A compiler that fails: the error reaches the caller, who stays where he was.
  setenv('CXX', 'false');
  here = pwd;
  failed = false;
  try
    evalc('build_zelrot(fullfile(workdir, ''failed''))');
  catch
    failed = true;
  end
  unsetenv('CXX');
  assert(failed, 'a failed build raised no error');
  assert(strcmp(pwd, here), 'left in %s after a failed build', pwd);
  assert(isempty(tree(temp)), 'left in the temporary folder after a failed build');
end

% Every file under a folder, as relative names.
function names = tree(folder)
  names = {};
  entries = readdir(folder);
  for i = 1:numel(entries)
    name = entries{i};
    if any(strcmp(name, {'.', '..'}))
      continue
    end
    if isfolder(fullfile(folder, name))
      inner = tree(fullfile(folder, name));
      names = [names, cellfun(@(n) [name '/' n], inner, 'UniformOutput', false)];
    else
      names{end + 1} = name;
    end
  end
end

% Octave's copyfile passes names through the shell; these names must not be.
function copy_bytes(from, to)
  in = fopen(from, 'r');
  data = fread(in, Inf, '*uint8');
  fclose(in);
  out = fopen(to, 'w');
  fwrite(out, data, 'uint8');
  fclose(out);
end

% The folder's files and subfolders, copied with readdir and copy_bytes, so
% that no shell sees the odd names.
function copy_folder(from, to)
  if ~exist(to, 'dir')
    mkdir(to);
  end
  for f = readdir(from)'
    if any(strcmp(f{1}, {'.', '..'}))
      continue;
    elseif isfolder(fullfile(from, f{1}))
      copy_folder(fullfile(from, f{1}), fullfile(to, f{1}));
    else
      copy_bytes(fullfile(from, f{1}), fullfile(to, f{1}));
    end
  end
end
