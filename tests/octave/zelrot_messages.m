function m = zelrot_messages()
% The module's messages as Octave reports them in err.message: prefixed with
% "zelrot: ", without the trailing newline some of them carry.
  m.usage = sprintf(['zelrot: 5 input arguments required.\n' ...
                     ' Syntax: rot3d(input_image,output_image,[Angle(s)],Interpolation_type,[center])']);
  m.outputs = 'zelrot: Too many output arguments.';
  m.single = 'zelrot: Input volumes must be single.';
  m.dims = 'zelrot: Image volumes must have same dimensions.';
  m.interp = 'zelrot: Unknown interpolation type ... only linear interpolation implemented';
  m.volume_size = 'zelrot: Volumes must have same size.';
  m.image_size = 'zelrot: Images must have same size.';
  m.complex = 'zelrot: Input volumes must be real.';
  m.shared = 'zelrot: Output image must not share storage with the input image.';
  m.angles = 'zelrot: Angle(s) must be single, with at least 1 element for an image or 3 for a volume.';
  m.center = 'zelrot: Center must be single, with at least 2 elements for an image or 3 for a volume.';
end
