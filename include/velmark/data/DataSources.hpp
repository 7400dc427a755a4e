#pragma once
// Data sources tell what kind of store a container comes from; a container's
// "context" names the type of its source. The sources are stateless; the
// registry keeps one per type name.

#include <string>

#include "velmark/export.hpp"

namespace velmark::data {

// The default source, type "none".
class VELMARK_API DataSourceInterface {
public:
    virtual ~DataSourceInterface();
    // The data-source text of a container ID: the ID itself, from UTF-8 to
    // UTF-16; fl::i18n::conversion_error for an ID that is not UTF-8.
    virtual std::u16string getDataSourceNameFromID(const std::string& id) const;
    virtual std::string getDataSourceType() const;
};

// Dictionaries of package files, type "dictionary".
class VELMARK_API KrddInterface : public DataSourceInterface {
public:
    ~KrddInterface() override;
    std::string getDataSourceType() const override;
};

// Shipping dictionaries, type "shipping_dictionary".
class VELMARK_API BuiltinInterface : public DataSourceInterface {
public:
    ~BuiltinInterface() override;
    std::string getDataSourceType() const override;
};

}  // namespace velmark::data
