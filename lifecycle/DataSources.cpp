/*
 * Gives each kind of data source its type string, the key under which the registry stores the
 * source and finds it again from a container's context.
 */
#include "velmark/data/DataSources.hpp"

#include "fl/i18n.hpp"

namespace velmark::data {

DataSourceInterface::~DataSourceInterface() = default;

std::u16string DataSourceInterface::getDataSourceNameFromID(const std::string& id) const {
    return fl::i18n::to_ustring(id);
}

std::string DataSourceInterface::getDataSourceType() const { return "none"; }

KrddInterface::~KrddInterface() = default;

// Must equal the context that ModelRegistry::krddInit sets, or getDataSource finds no source for
// the container.
std::string KrddInterface::getDataSourceType() const { return "dictionary"; }

BuiltinInterface::~BuiltinInterface() = default;

std::string BuiltinInterface::getDataSourceType() const { return "shipping_dictionary"; }

}  // namespace velmark::data
