// The module's messages, as the tests expect them word for word: the gateway
// tests and the gateway fuzz target check every message against these.
#ifndef ZELROT_TESTS_MESSAGES_H
#define ZELROT_TESTS_MESSAGES_H

namespace messages {

inline constexpr char usage_message[] =
    "5 input arguments required.\n"
    " Syntax: rot3d(input_image,output_image,[Angle(s)],Interpolation_type,[center])";
inline constexpr char too_many_outputs_message[] = "Too many output arguments.";
inline constexpr char not_single_message[] = "Input volumes must be single.\n";
inline constexpr char dimensions_message[] = "Image volumes must have same dimensions.\n";
inline constexpr char interp_message[] =
    "Unknown interpolation type ... only linear interpolation implemented\n";
inline constexpr char volumes_message[] = "Volumes must have same size.\n";
inline constexpr char images_message[] = "Images must have same size.\n";
inline constexpr char angles_message[] =
    "Angle(s) must be single, with at least 1 element for an image or 3 for a volume.\n";
inline constexpr char center_message[] =
    "Center must be single, with at least 2 elements for an image or 3 for a volume.\n";
inline constexpr char shared_storage_message[] =
    "Output image must not share storage with the input image.\n";
inline constexpr char complex_message[] = "Input volumes must be real.\n";

}  // namespace messages

#endif
