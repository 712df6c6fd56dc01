// The core library: the node tree, windows, presentation, motion, lifecycle, navigation, layout,
// lists, images and the launch environment.
namespace zub::core {
}
