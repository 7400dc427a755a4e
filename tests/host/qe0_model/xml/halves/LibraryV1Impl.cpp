// The hand-written half of the V1 library schema's Library: the creation hook
// the XML tests observe (xml_hooks.hpp).

#include "xml_hooks.hpp"
#include "xmltest/library_v1/Library.hpp"

namespace xmltest::library_v1 {

void Library::Impl::didCreate() { noteCreated(*this); }

}  // namespace xmltest::library_v1
