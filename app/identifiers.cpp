// POV-Ray's identifiers: which names a scene may declare for itself.
#include "app/identifiers.hpp"

#include <algorithm>
#include <iterator>

namespace scenetween {
namespace {

// The words POV-Ray 3.7 reads as its own, in byte order: its keywords and
// directives, and the built-in names it sets itself (clock_delta,
// frame_number, image_width, ...), which a declaration would hide.
constexpr std::string_view reserved_words[] = {
    "aa_level", "aa_threshold", "abs", "absorption", "accuracy", "acos", "acosh", "adaptive",
    "adc_bailout", "agate", "agate_turb", "albedo", "all", "all_intersections", "alpha",
    "altitude", "always_sample", "ambient", "ambient_light", "angle", "anisotropy", "aoi",
    "aperture", "append", "arc_angle", "area_illumination", "area_light", "array", "asc",
    "ascii", "asin", "asinh", "assumed_gamma", "atan", "atan2", "atanh", "autostop",
    "average", "b_spline", "background", "bezier_spline", "bicubic_patch", "bitwise_and",
    "bitwise_or", "bitwise_xor", "black_hole", "blob", "blue", "blur_samples", "bmp", "bokeh",
    "bounded_by", "box", "boxed", "bozo", "break", "brick", "brick_size", "brightness",
    "brilliance", "bump_map", "bump_size", "bumps", "camera", "case", "caustics", "ceil",
    "cells", "charset", "checker", "chr", "circular", "clipped_by", "clock", "clock_delta",
    "clock_on", "collect", "color", "color_map", "colour", "colour_map", "component",
    "composite", "concat", "cone", "confidence", "conic_sweep", "conserve_energy",
    "contained_by", "control0", "control1", "coords", "cos", "cosh", "count", "crackle",
    "crand", "cube", "cubic", "cubic_spline", "cubic_wave", "cutaway_textures", "cylinder",
    "cylindrical", "datetime", "debug", "declare", "default", "defined", "degrees", "density",
    "density_file", "density_map", "dents", "deprecated", "df3", "difference", "diffuse",
    "dimension_size", "dimensions", "direction", "disc", "dispersion", "dispersion_samples",
    "dist_exp", "distance", "div", "double_illuminate", "dtag", "eccentricity", "else",
    "elseif", "emission", "end", "error", "error_bound", "evaluate", "exp",
    "expand_thresholds", "exponent", "exr", "exterior", "extinction", "face_indices",
    "facets", "fade_color", "fade_colour", "fade_distance", "fade_power", "falloff",
    "falloff_angle", "false", "fclose", "file_exists", "filter", "final_clock", "final_frame",
    "finish", "fisheye", "flatness", "flip", "floor", "focal_point", "fog", "fog_alt",
    "fog_offset", "fog_type", "fopen", "for", "form", "frame_number", "frequency", "fresnel",
    "function", "gamma", "gather", "gif", "global_lights", "global_settings", "gradient",
    "granite", "gray", "gray_threshold", "green", "hdr", "height_field", "hexagon",
    "hf_gray_16", "hierarchy", "hollow", "hypercomplex", "if", "ifdef", "iff", "ifndef",
    "image_height", "image_map", "image_pattern", "image_width", "importance", "include",
    "initial_clock", "initial_frame", "inside", "inside_vector", "int", "interior",
    "interior_texture", "internal", "interpolate", "intersection", "intervals", "inverse",
    "ior", "irid", "irid_wavelength", "isosurface", "jitter", "jpeg", "julia",
    "julia_fractal", "lambda", "lathe", "leopard", "light_group", "light_source",
    "linear_spline", "linear_sweep", "ln", "load_file", "local", "location", "log", "look_at",
    "looks_like", "low_error_factor", "macro", "magnet", "major_radius", "mandel", "map_type",
    "marble", "material", "material_map", "matrix", "max", "max_extent", "max_gradient",
    "max_intersections", "max_iteration", "max_sample", "max_trace", "max_trace_level",
    "maximum_reuse", "media", "media_attenuation", "media_interaction", "merge", "mesh",
    "mesh2", "mesh_camera", "metallic", "method", "metric", "min", "min_extent",
    "minimum_reuse", "mm_per_unit", "mod", "mortar", "natural_spline", "nearest_count", "no",
    "no_bump_scale", "no_image", "no_radiosity", "no_reflection", "no_shadow",
    "noise_generator", "normal", "normal_indices", "normal_map", "normal_vectors", "now",
    "number_of_sides", "number_of_tiles", "number_of_waves", "object", "octaves", "off",
    "offset", "omega", "omnimax", "on", "once", "onion", "open", "orient", "orientation",
    "orthographic", "ovus", "panoramic", "parallel", "parametric", "pass_through", "pattern",
    "pavement", "perspective", "pgm", "phase", "phong", "phong_size", "photons", "pi",
    "pigment", "pigment_map", "pigment_pattern", "planar", "plane", "png", "point_at", "poly",
    "poly_wave", "polygon", "polynomial", "pot", "pow", "ppm", "precision", "precompute",
    "premultiplied", "pretrace_end", "pretrace_start", "prism", "prod", "projected_through",
    "pwr", "quadratic_spline", "quadric", "quartic", "quaternion", "quick_color",
    "quick_colour", "quilted", "radial", "radians", "radiosity", "radius", "rainbow",
    "ramp_wave", "rand", "range", "ratio", "read", "reciprocal", "recursion_limit", "red",
    "reflection", "reflection_exponent", "refraction", "render", "repeat", "rgb", "rgbf",
    "rgbft", "rgbt", "right", "ripples", "rotate", "roughness", "samples", "save_file",
    "scale", "scallop_wave", "scattering", "seed", "select", "shadowless", "sin", "sine_wave",
    "sinh", "sint16be", "sint16le", "sint32be", "sint32le", "sint8", "size", "sky",
    "sky_sphere", "slice", "slope", "slope_map", "smooth", "smooth_triangle", "solid", "sor",
    "spacing", "specular", "sphere", "sphere_sweep", "spherical", "spiral1", "spiral2",
    "spline", "split_union", "spotlight", "spotted", "sqr", "sqrt", "square", "srgb", "srgbf",
    "srgbft", "srgbt", "statistics", "steps", "str", "strcmp", "strength", "strlen", "strlwr",
    "strupr", "sturm", "substr", "subsurface", "sum", "superellipsoid", "switch", "sys", "t",
    "tan", "tanh", "target", "text", "texture", "texture_list", "texture_map", "tga",
    "thickness", "threshold", "tiff", "tightness", "tile2", "tiles", "tiling", "tolerance",
    "toroidal", "torus", "trace", "transform", "translate", "translucency", "transmit",
    "triangle", "triangle_wave", "triangular", "true", "ttf", "turb_depth", "turbulence",
    "type", "u", "u_steps", "uint16be", "uint16le", "uint8", "ultra_wide_angle", "undef",
    "union", "up", "use_alpha", "use_color", "use_colour", "use_index", "utf8", "uv",
    "uv_indices", "uv_mapping", "uv_vectors", "v", "v_steps", "val", "variance",
    "vaxis_rotate", "vcross", "vdot", "version", "vertex_vectors", "vlength", "vnormalize",
    "vrotate", "vstr", "vturbulence", "warning", "warp", "water_level", "waves", "while",
    "width", "wood", "wrinkles", "write", "x", "xyz", "y", "yes", "z"};

// The search in reserved_word relies on this order: a word out of its place could be listed and
// still not be found. The check runs at compile time, so a misplaced addition doesn't build. The
// order is that of the bytes, with digits before '_' and '_' before the small letters: "mesh2"
// comes before "mesh_camera", and "atan2" before "atanh". Numbers are not compared as numbers, so
// "sint32le" comes before "sint8". A word listed twice would pass, with no effect on the answers.
static_assert(std::is_sorted(std::begin(reserved_words), std::end(reserved_words)));

// The ranges are written out, so the answer doesn't depend on the locale as isalpha's would. A
// byte of a UTF-8 sequence, such as 0xC3, lies outside them whether char is signed or not, so
// accented letters are refused. '_' counts as a letter and may even be the whole name.
bool identifier_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Digits are allowed here but not in identifier_start, which is why "x2" is a name and "2x" is
// not. user_identifier hands this function to all_of by its bare name, so an overload would make
// that call ambiguous.
bool identifier_char(char c) { return identifier_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

// Compares the whole name, case included: "t" and "pi" are reserved, "T" and "Pi" are not, and
// neither is "spheres", although "sphere" is. take_value asks this before user_identifier, so that
// a reserved word gets a message of its own and not the one for a malformed name.
bool reserved_word(std::string_view name) {
  // Uses the same comparison as the check of the order above; the two must agree. Some ten
  // comparisons settle a name, found or not.
  return std::binary_search(std::begin(reserved_words), std::end(reserved_words), name);
}

// True for a name that a scene may declare: well formed and not one of the reserved words. A false
// doesn't tell which of the two failed; a caller that needs to know asks reserved_word first, as
// take_value does.
bool user_identifier(std::string_view name) {
  // The test for an empty name has to come first, because name[0] may not be read when there is no
  // character. "--clock=" gets here with such a name and is refused.
  if (name.empty() || !identifier_start(name[0])) return false;
  // Goes over the first character again, which does no harm, as whatever may start a name may also
  // stand inside it. "a-b" fails at the '-' and "T " at the space: nothing is trimmed.
  if (!std::all_of(name.begin(), name.end(), identifier_char)) return false;
  // What is left is well formed, so only the list can still refuse it: "clock" is turned down
  // here, while "Clock" and "scenetween_clock" pass.
  return !reserved_word(name);
}

}  // namespace scenetween
