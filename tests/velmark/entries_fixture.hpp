#pragma once
// Fixtures of the entry tests: in-memory dictionaries, entries placed without
// the factory (so their names skip the name rule), and referenced
// dictionaries registered under "!" followed by their name.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "krfeature/KrFeature.hpp"
#include "qe0/Listener.hpp"
#include "qe0/Model.hpp"
#include "qe0/Transaction.hpp"
#include "velmark/coderdata/feature.hpp"
#include "velmark/data/C_Definitions.hpp"
#include "velmark/data/Container.hpp"
#include "velmark/data/DataSources.hpp"
#include "velmark/data/FunctionClass.hpp"
#include "velmark/data/LegacyMemorySection.hpp"
#include "velmark/data/LegacyProperty.hpp"
#include "velmark/data/LegacyStorageClass.hpp"
#include "velmark/data/MemorySection.hpp"
#include "velmark/data/BuiltinMgr.hpp"
#include "velmark/data/ModelRegistry.hpp"
#include "velmark/data/ModelServices.hpp"
#include "velmark/data/SoftwareComponentTemplate.hpp"
#include "velmark/data/StorageClass.hpp"
#include "velmark/data/XMLSerializationHelper.hpp"
#include "InMemoryDictionary.hpp"
#include "MessageExpectations.hpp"

namespace entries_test {

namespace vd = velmark::data;

// One dictionary: a model and its initialised container with empty definitions.
struct Dictionary : velmark_test::InMemoryDictionary {
    // An entry made by its builder (name and isBuiltin set there, so the name
    // rule does not run) and appended to the definitions' sequence for it.
    template <class T>
    T add(const std::u16string& name, bool builtin = false) {
        typename T::Builder builder(model);
        builder.doSetName(name);
        builder.doSetIsBuiltin(builtin);
        return place(qe::zero::handle_cast<T>(builder.create()));
    }
    template <class T>
    T addLegacy(const std::u16string& name, const std::u16string& package, const std::u16string& className = {}) {
        typename T::Builder builder(model);
        builder.doSetName(name);
        builder.doSetPackage(package);
        builder.doSetClassName(className);
        return place(qe::zero::handle_cast<T>(builder.create()));
    }

private:
    template <class T>
    T place(const T& entry) {
        const vd::C_Definitions d = defs();
        if constexpr (std::is_base_of_v<vd::AbstractStorageClass, T>) d->getStorageClassesMutable().add(entry);
        else if constexpr (std::is_base_of_v<vd::AbstractMemorySection, T>) d->getMemorySectionsMutable().add(entry);
        else if constexpr (std::is_same_v<vd::FunctionClass, T>) d->getFunctionClassesMutable().add(entry);
        else d->getSoftwareComponentTemplatesMutable().add(entry);
        return entry;
    }
};

// Registers the dictionaries added here under "!" + name as shipping
// dictionaries; at the end closes them and puts back the dictionaries that
// were registered under those names before (the installation's shipping
// dictionaries), frozen again when they were.
class ShippingStandIn {
public:
    ShippingStandIn() = default;
    ~ShippingStandIn() {
        vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
        for (const std::u16string& name : m_names) {
            registry.deleteModelInstance(u"!" + name);
            registry.deleteModelInstance(standInSpec(name));
        }
        for (Replaced& r : m_replaced) {
            vd::builtin_cache::cacheContainerInstance(r.name, r.model, r.container);
            if (r.frozen) vd::ModelServices::freeze(u"!" + r.name);
        }
    }
    ShippingStandIn(const ShippingStandIn&) = delete;
    ShippingStandIn& operator=(const ShippingStandIn&) = delete;

    void add(const std::u16string& name, Dictionary& dictionary) {
        vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
        const std::u16string id = u"!" + name;
        if (registry.hasModelInstance(id)) {
            const vd::ModelRegistry::ModelRegistryInfo& held = registry.getContainerStruct(id);
            m_replaced.push_back({name, held.model, held.container, held.freezer != nullptr});
        }
        m_names.push_back(name);
        // As the shipping dictionaries are: under a file spec first, then
        // under "!" + name, which gives the container its ID.
        registry.setBuiltinContainer(standInSpec(name), dictionary.model, dictionary.container);
        registry.setContainer(id, dictionary.model, dictionary.container);
    }

private:
    static std::u16string standInSpec(const std::u16string& name) { return u"/shipping-stand-in/" + name + u".krdd"; }

    struct Replaced {
        std::u16string name;
        qe::zero::Model model;
        vd::Container container;
        bool frozen;
    };
    std::vector<std::u16string> m_names;
    std::vector<Replaced> m_replaced;
};

// The dictionary as its part is written: a refused operation leaves it unchanged.
inline std::u16string dumpOf(const vd::Container& container) {
    std::u16string text;
    vd::XMLSerializationHelper::serializeContainerAsUTF16String(container, text);
    return text;
}

using velmark_test::CommitCounter;
using velmark_test::countCommits;

// A message exception as "catalog:key" with its arguments.
struct Refusal {
    std::string key;
    std::vector<std::u16string> arguments;
    bool operator==(const Refusal&) const = default;
    friend void PrintTo(const Refusal& r, std::ostream* os) {
        *os << r.key << "(";
        for (const std::u16string& a : r.arguments) *os << "'" << std::string(a.begin(), a.end()) << "' ";
        *os << ")";
    }
};

// What `action` refused with; nullopt when it returned normally.
inline std::optional<Refusal> refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const foundation::core::except::IMsgIDException& e) {
        Refusal r{e.getMessageId().catalog + ":" + e.getMessageId().key, {}};
        for (const auto& a : e.getArguments()) r.arguments.push_back(velmark_test::argumentText(a));
        return r;
    }
    return std::nullopt;
}

inline Refusal data(std::string key, std::vector<std::u16string> arguments = {}) {
    return {"CorvennaCoderApp:data:" + key, std::move(arguments)};
}

// Legacy entries of different packages may share base names while this is on.
inline krfeature::ScopedFeatureValue multiplePackages(bool on) {
    return krfeature::ScopedFeatureValue(*KRFEAT_SupportMultiplePackage, on ? 1 : 0);
}

// The registry knows the sources of package files and shipping dictionaries
// once one of them was opened; tests that open none register them here.
inline void registerFileSources() {
    vd::ModelRegistry& registry = *vd::ModelRegistry::getInstance();
    if (!registry.hasDataSource("dictionary")) registry.addDataSource(new vd::KrddInterface());
    if (!registry.hasDataSource("shipping_dictionary")) registry.addDataSource(new vd::BuiltinInterface());
}

// Data sources of an entry by its dictionary's context and identifier.
struct DataSourceCase {
    const char* title;
    std::string context;
    std::u16string id;
    bool builtin;
    std::u16string expected;
};

inline const std::vector<DataSourceCase>& dataSourceCases() {
    static const std::vector<DataSourceCase> cases = {
        {"a dictionary file names itself", "dictionary", u"plant.sldd", false, u"plant.sldd"},
        {"a context without data source", "none", u"plant.sldd", false, u""},
        {"a built-in entry of a shipping dictionary drops the mark", "shipping_dictionary", u"!Ship", true, u"Ship"},
        {"a user entry of a shipping dictionary keeps it", "shipping_dictionary", u"!Ship", false, u"!Ship"},
    };
    return cases;
}

// The test texts are ASCII, so each UTF-16 unit narrows to one char.
inline std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The names of `entries`, in their order.
template <class Entries>
std::vector<std::u16string> namesIn(const Entries& entries) {
    std::vector<std::u16string> names;
    for (const auto& entry : entries) names.push_back(entry->getName());
    return names;
}

inline std::vector<std::u16string> storageClassNamesOf(const vd::C_Definitions& defs) {
    return namesIn(defs->getStorageClasses());
}

// A legacy entry's records as (name, value), in the order the entry holds them.
template <class Legacy>
std::vector<std::pair<std::string, std::u16string>> recordsOf(const Legacy& entry) {
    std::vector<std::pair<std::string, std::u16string>> out;
    entry->getLegacyProps().forEach(
        [&](const std::string& name, const vd::LegacyProperty& p) { out.emplace_back(name, p->getValue()); });
    return out;
}

// Random choices of the random edit tests, from a seed.
class RandomChoices {
public:
    explicit RandomChoices(std::uint32_t seed) : m_rng(seed) {}
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }
    template <class T, std::size_t N>
    const T& any(const T (&values)[N]) {
        return values[pick(N)];
    }

private:
    std::mt19937 m_rng;
};

// The shape of a random edit test: per round, `outside` edits outside a
// transaction (checked unless `checkFirstOutside` is false in the first
// round), then `inside` steps in an outer transaction, a third of them three
// edits in an inner one; each transaction commits or rolls back at random.
struct RandomRounds {
    int rounds, outside, inside;
    bool checkFirstOutside = true;
};

// Runs the rounds; `disagreement` follows each step. The first disagreement
// and where it came, or empty when every answer agreed.
template <class Editor>
std::string randomTransactions(const qe::zero::Model& model, Editor& editor, const RandomRounds& shape,
                               const std::function<std::string()>& disagreement) {
    const auto checked = [&](const std::string& where) {
        const std::string found = disagreement();
        return found.empty() ? found : found + ", " + where;
    };
    for (int round = 0; round < shape.rounds; ++round) {
        for (int step = 0; step < shape.outside; ++step) {
            editor.edit();
            if (!shape.checkFirstOutside && round == 0) continue;
            if (std::string found = checked("edit outside a transaction"); !found.empty()) return found;
        }
        qe::zero::Transaction outer = model->beginTransaction(true);
        for (int step = 0; step < shape.inside; ++step) {
            if (editor.pick(3) == 0) {
                qe::zero::Transaction inner = model->beginTransaction(false);
                for (int k = 0; k < 3; ++k) editor.edit();
                if (editor.pick(2)) inner.rollBack();
                else inner.commit();
            } else {
                editor.edit();
            }
            const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step);
            if (std::string found = checked(where); !found.empty()) return found;
        }
        if (editor.pick(2)) outer.rollBack();
        else outer.commit();
        const std::string where = "round " + std::to_string(round) + " after the outer transaction";
        if (std::string found = checked(where); !found.empty()) return found;
    }
    return {};
}

}  // namespace entries_test
