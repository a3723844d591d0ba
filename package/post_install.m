function post_install(desc)
% Run by pkg install once the package's files are in place. Octave shows the
% help of a compiled function only from an .m file of the same name in the
% same folder, and pkg puts zelrot.mex in the package's folder for this
% architecture, apart from the .m files. So zelrot.m moves there.
  arch = [__octave_config_info__('canonical_host_type'), '-', ...
          __octave_config_info__('api_version')];
  archdir = fullfile(desc.archprefix, arch);
  if ~isfile(fullfile(archdir, 'zelrot.mex'))
    error('zelrot: post_install: the built module is not in %s', archdir);
  end
  [ok, msg] = copyfile(fullfile(desc.dir, 'zelrot.m'), archdir);
  if ~ok
    error('zelrot: post_install: cannot copy zelrot.m to %s: %s', archdir, msg);
  end
  % One help file on the path, not two, so that lookfor lists zelrot once;
  % the one beside the module also explains itself if the module is missing.
  delete(fullfile(desc.dir, 'zelrot.m'));
end
