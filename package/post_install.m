function post_install(desc)
% Run by pkg install once the package's files are in place. Octave shows the
% help of a compiled function only from an .m file of the same name in the
% same folder, and pkg puts zelrot.mex (and zelrot_batch.mex) in the
% package's folder for this architecture, apart from the .m files. So their
% help files move there. zelrot_rotate reaches its compiled parts
% (zelrot_rotate_mex.mex, zelrot_resample_mex.mex) only in its own private
% folder, beside their interpreted forms, so those modules move there, and
% with them __zelrot_new_array__.oct, which the compiled functions find in
% private/ (beside zelrot_batch.mex, or in their own folder).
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
    % One help file on the path, not two, so that lookfor lists it once; the
    % one beside the module also explains itself if the module is missing.
    move_file(help_file, fullfile(archdir, [name{1} '.m']));
  end
  private = fullfile(desc.dir, 'private');
  for name = {'zelrot_rotate_mex.mex', 'zelrot_resample_mex.mex', '__zelrot_new_array__.oct'}
    compiled = fullfile(archdir, name{1});
    if isfile(compiled) && isfolder(private)
      move_file(compiled, fullfile(private, name{1}));
    end
  end
end

% A move that no shell sees (Octave's copyfile and movefile hand the names
% to cp and mv through the shell): the bytes copied, then the original
% deleted.
function move_file(from, to)
  [in, msg] = fopen(from, 'r');
  if in < 0
    error('zelrot: post_install: cannot read %s: %s', from, msg);
  end
  data = fread(in, Inf, '*uint8');
  fclose(in);
  [out, msg] = fopen(to, 'w');
  if out < 0
    error('zelrot: post_install: cannot write %s: %s', to, msg);
  end
  count = fwrite(out, data, 'uint8');
  if fclose(out) ~= 0 || count ~= numel(data)
    error('zelrot: post_install: cannot write %s', to);
  end
  delete(from);
end
