function test_package(root, distdir, workdir, cxx_log)
% The Octave package as a user meets it: scripts/package.sh has written the
% archive into distdir; pkg installs it into a fresh prefix under workdir,
% with package lists there too, so neither the user's nor the system's
% packages are read or touched. The compiler commands of the package's build
% are recorded in cxx_log. Then: pkg load gives zelrot (the module, with its
% help) and zelrot_rotate, whose test blocks pass; build_zelrot from the
% installed package works; pkg uninstall removes it. Every file that states
% the version agrees with VERSION.
  version = strtrim(fileread(fullfile(root, 'VERSION')));
  date = check_versions(root, version);

  archive = fullfile(distdir, sprintf('zelrot-%s.tar.gz', version));
  assert(isfile(archive), 'no package at %s', archive);
  if exist(workdir, 'dir')
    confirm_recursive_rmdir(false);
    rmdir(workdir, 's');
  end
  if exist(cxx_log, 'file')
    delete(cxx_log);
  end
  prefix = fullfile(workdir, 'packages');
  mkdir(prefix);
  pkg('prefix', prefix, prefix);
  pkg('local_list', fullfile(workdir, 'octave_packages'));
  pkg('global_list', fullfile(workdir, 'octave_packages_global'));
  assert(strncmp(pkg('local_list'), workdir, numel(workdir)), 'local list outside the work folder');
  assert(strncmp(pkg('global_list'), workdir, numel(workdir)), 'global list outside the work folder');

  pkg('install', '-local', archive);
  check_compiles(root, cxx_log);
  installed = pkg('list');
  assert(numel(installed) == 1, 'expected one package in the fresh lists');
  info = installed{1};
  assert(strcmp(info.name, 'zelrot') && strcmp(info.version, version) && strcmp(info.date, date), ...
         'package %s %s of %s', info.name, info.version, info.date);
  assert(strcmp(info.license, 'BSD-3-Clause'), 'license %s', info.license);
  assert(strncmp(info.dir, prefix, numel(prefix)), 'installed in %s', info.dir);

  pkg('load', 'zelrot');
  module = which('zelrot');
  assert(strncmp(module, prefix, numel(prefix)) && ~isempty(regexp(module, '\.mex$', 'once')), ...
         'zelrot resolves to %s', module);
  assert(exist('zelrot') == 3, 'zelrot is not a compiled module');
  assert(strncmp(which('zelrot_rotate'), info.dir, numel(info.dir)), ...
         'zelrot_rotate resolves to %s', which('zelrot_rotate'));
  % zelrot_rotate's compiled part stands in its private folder, beside the
  % interpreted form, and nowhere on the path.
  for f = {'zelrot_rotate_mex.mex', 'zelrot_rotate_mex.m', 'zelrot_resample_mex.mex', ...
           'zelrot_resample_mex.m'}
    assert(isfile(fullfile(info.dir, 'private', f{1})), 'no private/%s in %s', f{1}, info.dir);
  end
  assert(exist('zelrot_resample_mex') == 0, 'zelrot_resample_mex is on the path: %s', ...
         which('zelrot_resample_mex'));
  assert(exist('zelrot_rotate_mex') == 0, 'zelrot_rotate_mex is on the path: %s', ...
         which('zelrot_rotate_mex'));
  text = evalc('help zelrot');
  assert(~isempty(strfind(text, "ZELROT(INPUT_IMAGE, OUTPUT_IMAGE, ANGLES, 'linear', CENTER)")), ...
         'help zelrot: %s', text);
  text = evalc('help zelrot_rotate');
  assert(~isempty(strfind(text, 'OUT = ZELROT_ROTATE(IN, ANGLES)')), 'help zelrot_rotate: %s', text);

  [passed, total] = test('zelrot_rotate', 'quiet', stdout);
  assert(total > 0 && passed == total, 'zelrot_rotate: %d of %d test blocks passed', passed, total);
  in = single(magic(5));
  out = zeros(5, 'single');
  zelrot(in, out, single(90), 'linear', single([2 2]));
  assert(isequal(zelrot_rotate(in, 90), out) && any(out(:) ~= 0), 'the raw call and zelrot_rotate differ');

  % The installed folder is also one build_zelrot can build from.
  rebuilt = build_zelrot(fullfile(workdir, 'rebuilt'));
  for f = {'zelrot_rotate.m', 'zelrot.m', 'Contents.m', 'private/zelrot_rotate_mex.mex', ...
           'private/zelrot_rotate_mex.m', 'private/zelrot_resample_mex.mex', ...
           'private/zelrot_resample_mex.m'}
    assert(isfile(rebuilt) && isfile(fullfile(workdir, 'rebuilt', f{1})), ...
           'build_zelrot from the package: no %s', f{1});
  end

  % One help file on the path: lookfor lists zelrot once. citation names
  % what the package holds, not a file of the source tree.
  listed = regexp(evalc('lookfor rotate'), '(?m)^zelrot\s', 'match');
  assert(numel(listed) == 1, 'lookfor rotate lists zelrot %d times', numel(listed));
  text = evalc('citation zelrot');
  assert(~isempty(strfind(text, '@software{zelrot')) && isempty(strfind(text, 'source tree')), ...
         'citation zelrot: %s', text);
  assert(isfile(fullfile(info.dir, 'CITATION.cff')), 'no CITATION.cff in %s', info.dir);

  pkg('unload', 'zelrot');
  pkg('uninstall', '-local', 'zelrot');
  assert(isempty(pkg('list')), 'still installed after pkg uninstall');
  assert(~exist(info.dir, 'dir'), 'left behind: %s', info.dir);
end

% The version in CHANGELOG.md (the newest heading), CITATION.cff,
% Contents.m (MATLAB's ver reads its second line) and the archive names in
% README.md is the one in VERSION; CHANGELOG.md, CITATION.cff and Contents.m
% give one release date.
function date = check_versions(root, version)
  assert(~isempty(regexp(version, '^\d+\.\d+\.\d+$', 'once')), 'VERSION holds "%s"', version);
  changelog = fileread(fullfile(root, 'CHANGELOG.md'));
  newest = regexp(changelog, '^## \[([^\]]+)\] - (\d{4}-\d{2}-\d{2})$', 'tokens', 'once', 'lineanchors');
  assert(~isempty(newest) && strcmp(newest{1}, version), 'CHANGELOG.md: newest version is not %s', version);
  date = newest{2};
  citation = fileread(fullfile(root, 'CITATION.cff'));
  cited = regexp(citation, '^version: (\S+)$', 'tokens', 'once', 'lineanchors');
  assert(~isempty(cited) && strcmp(cited{1}, version), 'CITATION.cff: version is not %s', version);
  released = regexp(citation, '^date-released: (\S+)$', 'tokens', 'once', 'lineanchors');
  assert(~isempty(released) && strcmp(released{1}, date), 'CITATION.cff: released not on %s', date);
  contents = strsplit(fileread(fullfile(root, 'toolbox', 'Contents.m')), "\n");
  stated = regexp(contents{2}, '^% Version (\S+) ', 'tokens', 'once');
  assert(~isempty(stated) && strcmp(stated{1}, version), 'Contents.m: version is not %s', version);
  assert(~isempty(strfind(contents{2}, datestr(datenum(date, 'yyyy-mm-dd'), 'dd-mmm-yyyy'))), ...
         'Contents.m: not dated %s', date);
  named = regexp(fileread(fullfile(root, 'README.md')), 'zelrot-(\d+\.\d+\.\d+)\.tar\.gz', 'tokens');
  named = [named{:}];
  assert(~isempty(named) && all(strcmp(named, version)), 'README.md names the archive of %s', ...
         strjoin(unique(named), ', '));
end
