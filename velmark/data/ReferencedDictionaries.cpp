#include "velmark/data/ReferencedDictionaries.hpp"

#include <utility>

#include "velmark/data/Container.hpp"

namespace velmark::data {

namespace {
ContainerLookup& installedLookup() {
    static ContainerLookup lookup;
    return lookup;
}
}  // namespace

ContainerLookup setReferencedContainerLookup(ContainerLookup lookup) {
    return std::exchange(installedLookup(), std::move(lookup));
}

Container findReferencedContainer(const std::u16string& name) {
    const ContainerLookup& lookup = installedLookup();
    if (!lookup) return Container();
    return lookup(u"!" + name);
}

}  // namespace velmark::data
