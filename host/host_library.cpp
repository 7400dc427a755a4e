// The shared library that carries every host layer; the layers bring their own code.
namespace velmark_host {
int libraryVersion() { return 1; }
}  // namespace velmark_host
