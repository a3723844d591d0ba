function post_install(desc)
% Run by pkg install once the package's files are in place. Octave shows the
% help of a compiled function only from an .m file of the same name in the
% same folder, and pkg puts zelrot.mex (and zelrot_batch.mex) in the
% package's folder for this architecture, apart from the .m files. So their
% help files move there.
  arch = [__octave_config_info__('canonical_host_type'), '-', ...
          __octave_config_info__('api_version')];
  archdir = fullfile(desc.archprefix, arch);
  if ~isfile(fullfile(archdir, 'zelrot.mex'))
    error('zelrot: post_install: the built module is not in %s', archdir);
  end
  for name = {'zelrot', 'zelrot_batch'}
    help_file = fullfile(desc.dir, [name{1} '.m']);
    if ~isfile(fullfile(archdir, [name{1} '.mex'])) || ~isfile(help_file)
      continue
    end
    [ok, msg] = copyfile(help_file, archdir);
    if ~ok
      error('zelrot: post_install: cannot copy %s.m to %s: %s', name{1}, archdir, msg);
    end
    % One help file on the path, not two, so that lookfor lists it once; the
    % one beside the module also explains itself if the module is missing.
    delete(help_file);
  end
end
