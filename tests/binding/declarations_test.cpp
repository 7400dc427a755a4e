// Review check of the package's declarations: what the class system reports
// for every class of "velmark.data" against a table written down from the
// classes' member tables (not from the schema table or the generator), so
// that drift between the table, the generator and the member tables shows
// as one failure per class and member.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ozal/Environment.hpp"
#include "velmark/binding/Package.hpp"

namespace {

using Words = std::vector<std::string>;

// These words are compared as whole strings with what the class view reports, so the size part
// counts: "OzalFactoryString scalar" and "OzalFactoryString vector" are different types here, and
// a bare "char" matches neither "char scalar" nor "char vector". Changing one constant moves the
// expectation of each row that uses it.
const std::string kText = "OzalFactoryString scalar";
const std::string kTexts = "OzalFactoryString vector";
const std::string kChar = "char";
const std::string kLogical = "logical scalar";
const std::string kUint32 = "uint32 scalar";
const std::string kInt32 = "int32 scalar";
const std::string kSet = "qe.zero.Set";
const std::string kVoid = "void";
const std::string kAny = "any";
const std::string kModel = "qe.zero.Model";
const std::string kMetaClass = "qe.zero.meta.Class";
const std::string kElement = "qe.zero.ModelElement";

// Builds the full name from a short one, so q("Container") gives "velmark.data.Container".
// Framework names such as kElement and kSet are already full and must not pass through here.
std::string q(const std::string& name) { return "velmark.data." + name; }

// One expected property. The helpers rw and ro fill it by position, so the field order here is
// part of their contract.
struct PropertyRow {
    std::string name;
    std::string typeWord;
    // Compared for equality as a whole word and not bit by bit: a row with 0 fails against a
    // property reported with 2048, and the other way round.
    std::uint32_t attributes;
    bool settable;
};

// A field left empty is one the member tables leave to the class system.
struct MethodRow {
    // For a constructor this is the short class name, without the package prefix, while its result
    // carries the full name.
    std::string name;
    // Leaving this empty switches off two checks: the attribute word itself and the visibility
    // that compare derives from it.
    std::optional<std::uint32_t> attributes;
    // An empty optional and an empty string differ. The first skips the check, the second demands
    // that the class system reports an empty text.
    std::optional<std::string> argumentNames;
    std::string result;
    // Lists the words of the optional inputs too. An instance method starts with its own class,
    // since the object is its first input; a static method or a constructor has no such entry.
    Words inputs;
    // Counts how many of the inputs are optional, so a constructor with three input words and a
    // count of 2 needs just the first.
    std::optional<int> optional;
    bool isStatic;
};

// One expected enumeration literal. The value is written out and not taken from the position,
// because an enumeration need not start at 0: RTEWhenToCallRule starts at 1.
struct LiteralRow {
    std::string name;
    std::int32_t value;
};

// One expected class. Rows are built by positional aggregate initialisation in element,
// enumeration and the DisplayNameInfo block, so a field added or moved here has to be followed in
// those three places. Neighbouring bools would swap without a compile error.
struct ClassRow {
    std::string name;  // short name
    // Holds the full name, because the one superclass may come from outside the package, as
    // "int32" and kElement do. Empty means the class must report no superclass at all.
    std::optional<std::string> superclass;
    // Belongs to the superclass link and not to the class: compare checks the three numbers
    // against first, second and third of the one superclass. Without a superclass they are not
    // read.
    std::array<int, 3> flags;
    bool hidden, abstract, handle, enumeration;
    std::vector<PropertyRow> properties;
    std::vector<MethodRow> methods;
    std::vector<LiteralRow> literals;
};

// Expects a property with a setter. rw("Name", kText) gives attribute word 0, and a third argument
// replaces that 0 entirely.
PropertyRow rw(std::string name, std::string type, std::uint32_t attributes = 0) {
    return {std::move(name), std::move(type), attributes, true};
}
// Same as rw except that the class system must report no setter. It says nothing about the
// attribute word, so ro("DataSource", kText, 2048) and ro("AllowableStorageClasses", kSet) are
// both valid rows.
PropertyRow ro(std::string name, std::string type, std::uint32_t attributes = 0) {
    return {std::move(name), std::move(type), attributes, false};
}

// Expects the constructor shared by the classes made with element. ctor("TimerService") yields the
// method "TimerService" with result "velmark.data.TimerService". The argument names are one
// space-separated text and must match exactly, and the first input is the model, not the object.
MethodRow ctor(const std::string& cls) {
    return {cls, 0u, "model opt_init opt_uuid", q(cls), {kModel, kAny, kAny}, 2, false};
}
// The member tables write its optional count as "0", "-" or "not set"; an
// unset count reads as 0. It takes no input (the member tables' "<- ()").
MethodRow staticMetaClass() { return {"StaticMetaClass", 520u, "", kMetaClass, {}, 0, true}; }
// All three arguments are short names. createInto("Container", "CDefinitions", "C_Definitions")
// yields "createIntoCDefinitions", which returns velmark.data.C_Definitions and takes the
// container, an any and a char, the count of optional inputs being 2. The middle argument is the
// method's suffix, so it can differ in case from the property: the property "propInfo" goes with
// "createIntoPropInfo".
MethodRow createInto(const std::string& self, const std::string& property, const std::string& element) {
    return {"createInto" + property, 0u, "", q(element), {q(self), kAny, kChar}, 2, false};
}
// Expects an instance method. The caller passes full type words and must put the class itself
// first in inputs, because nothing is added here. The argument names are expected to be empty,
// which is a real check and not a skipped one.
MethodRow op(std::string name, std::uint32_t attributes, std::string result, Words inputs, int optional = 0) {
    return {std::move(name), attributes, "", std::move(result), std::move(inputs), optional, false};
}
// Expects a static method, with attribute word 8 and no object among the inputs. StaticMetaClass
// has its own helper because its word is 520, which is 512 + 8 and so still contains the 8. The
// spelling avoids the reserved word static.
MethodRow statik(std::string name, std::string result, Words inputs, int optional = 0) {
    return {std::move(name), 8u, "", std::move(result), std::move(inputs), optional, true};
}

// Folds two flags of a row into one choice, so a class built with element is hidden, abstract or
// neither, but cannot be both.
enum Kind { kConcrete, kAbstract, kHidden };

// Builds the row of a handle class. The superclass must come in as a full name, while the class's
// own name stays short. The superclass flags 1, 0, 1, the handle flag and the empty literal list
// are the same for each class built here; a class that differs in them needs its row written out,
// as DisplayNameInfo does.
ClassRow element(std::string name, std::string superclass, Kind kind, std::vector<PropertyRow> properties,
                 std::vector<MethodRow> methods) {
    // The kind is split into the hidden and abstract flags in the order ClassRow declares them.
    // The two constants after them are handle and enumeration.
    return {std::move(name),       std::move(superclass), {1, 0, 1}, kind == kHidden, kind == kAbstract, true, false,
            std::move(properties), std::move(methods),    {}};
}

// Builds the row of an enumeration: superclass int32 with flags 0, 0, 1, not a handle, no
// properties, and the same constructor and three getters throughout. The callers therefore supply
// just the short name and the literals.
ClassRow enumeration(const std::string& name, std::vector<LiteralRow> literals) {
    const std::string self = q(name);
    // The constructor's word and argument names are the class system's.
    MethodRow constructor{name, std::nullopt, std::nullopt, self, {kAny}, std::nullopt, false};
    // The getters carry 4098, which is 4096 + 2. Because bit 2 is set, compare also expects them
    // to be reported as not visible, whereas the constructor's visibility goes unchecked for want
    // of an attribute word.
    return {name,
            "int32",
            {0, 0, 1},
            false,
            false,
            false,
            true,
            {},
            {constructor, op("getValue", 4098, kInt32, {self}), op("getLiteral", 4098, kText, {self}),
             op("getPublicIdentifier", 4098, kText, {self})},
            std::move(literals)};
}

// Builds the whole table. The order of the rows affects nothing but the order of the test cases,
// but the order of properties, methods and literals inside a row is compared, so a member has to
// be added at its declared position.
std::vector<ClassRow> makeDeclarations() {
    std::vector<ClassRow> rows;
    {
        // Each block keeps its own s, the full name of the class it describes, which serves as the
        // object input of the instance methods. The scope stops one class's s from slipping into
        // the next row.
        const std::string s = q("AbstractDefinitions"), entry = q("CoderDataEntry");
        rows.push_back(element(
            "AbstractDefinitions", q("CoderDataEntry"), kAbstract, {},
            {staticMetaClass(), op("init", 0, kVoid, {s}), op("create", 0, entry, {s, kText, kText}),
             op("remove", 0, kVoid, {s, kText, kText}), op("removeAll", 0, kVoid, {s}),
             op("findEntry", 0, entry, {s, kText, kText}),
             op("findEntriesByClassNameOrName", 0, entry, {s, kText, kText}), op("isEqual", 0, kLogical, {s, s}),
             op("isEmpty", 0, kLogical, {s}), op("getUUID", 0, kText, {s}), op("isDefault", 0, kLogical, {s})}));
    }
    // Both classes have the same member table, so one body serves the two. Since s is taken from
    // the loop's name, isEqual expects two operands of the class at hand and not of a common base.
    for (const char* name : {"AbstractMemorySection", "AbstractStorageClass"}) {
        const std::string s = q(name);
        rows.push_back(
            element(name, q("CoderDataNamedEntry"), kAbstract,
                    {rw("owner", q("C_Definitions"), 2048), rw("Description", kText), ro("configuration", kSet, 2048),
                     ro("DataSource", kText, 2048)},
                    {staticMetaClass(), op("getSection", 0, kChar, {s}), op("isEqual", 0, kLogical, {s, s})}));
    }
    {
        const std::string s = q("AccessMethod"), context = q("AccessMethodContext");
        // Get and Set are two properties of one type, so both creators return an
        // AccessMethodContext and differ just in the suffix. The last four properties carry 2048,
        // the others 0.
        rows.push_back(element("AccessMethod", q("CoderDataEntry"), kConcrete,
                               {rw("owner", q("StorageClass")), rw("Get", context), rw("Set", context),
                                rw("MemorySection", q("MemorySection")), rw("AccessMode", q("AccessModeEnum")),
                                rw("AccessInterface", q("AccessInterfaceEnum")),
                                rw("AccessibleByRootInports", kLogical), rw("AccessibleByRootOutports", kLogical),
                                rw("IsMacro", kLogical), rw("AllowedAccess", q("AllowedAccessEnum")),
                                rw("HasGetFunction", kLogical, 2048), rw("GetFunctionName", kText, 2048),
                                rw("HasSetFunction", kLogical, 2048), rw("SetFunctionName", kText, 2048)},
                               {ctor("AccessMethod"), createInto("AccessMethod", "Get", "AccessMethodContext"),
                                createInto("AccessMethod", "Set", "AccessMethodContext"), staticMetaClass(),
                                op("clone", 0, s, {s}), op("copyTo", 0, s, {s, q("C_Definitions")}),
                                op("isEqual", 0, kLogical, {s, s}), op("getSection", 0, kChar, {s})}));
    }
    {
        const std::string s = q("AccessMethodContext");
        rows.push_back(element("AccessMethodContext", q("CoderDataEntry"), kConcrete,
                               {rw("NamingRule", kText), rw("LatchingMode", q("LatchingModeEnum"))},
                               {ctor("AccessMethodContext"), staticMetaClass(), op("clone", 0, s, {s}),
                                op("isEqual", 0, kLogical, {s, s}), op("getSection", 0, kChar, {s})}));
    }
    {
        // The second name c stays short because ctor, createInto and element add the prefix
        // themselves; passing s to them would prefix twice.
        const std::string s = q("C_Definitions"), entry = q("CoderDataEntry");
        const std::string c = "C_Definitions";
        // Hiding the class and hiding its methods are separate facts. The methods from init
        // onwards carry attribute word 2 and so are expected to be invisible, while the
        // constructor, the creators and StaticMetaClass lack that bit and stay visible in a hidden
        // class. The second operand of isEqual is the base AbstractDefinitions, not this class.
        rows.push_back(element(c, q("AbstractDefinitions"), kHidden,
                               {rw("owner", q("Container"), 2048), ro("SoftwareComponentTemplates", kSet, 2048),
                                ro("StorageClasses", kSet, 2048), ro("MemorySections", kSet, 2048),
                                ro("FunctionClasses", kSet, 2048), ro("packageChecksums", kSet, 2048)},
                               {ctor(c),
                                createInto(c, "SoftwareComponentTemplates", "SoftwareComponentTemplate"),
                                createInto(c, "StorageClasses", "AbstractStorageClass"),
                                createInto(c, "MemorySections", "AbstractMemorySection"),
                                createInto(c, "FunctionClasses", "FunctionClass"),
                                createInto(c, "PackageChecksums", "PackageChecksum"),
                                staticMetaClass(),
                                op("init", 2, kVoid, {s}),
                                op("create", 2, entry, {s, kText, kText}),
                                op("remove", 2, kVoid, {s, kText, kText}),
                                op("removeAll", 2, kVoid, {s}),
                                op("findEntry", 2, entry, {s, kText, kText}),
                                op("findEntriesByClassNameOrName", 2, entry, {s, kText, kText}),
                                op("isEqual", 2, kLogical, {s, q("AbstractDefinitions")}),
                                op("isEmpty", 2, kLogical, {s}),
                                op("getSection", 2, kChar, {s}),
                                op("getUUID", 2, kText, {s}),
                                op("isDefault", 2, kLogical, {s}),
                                op("getLegacyPackageNames", 2, kTexts, {s}),
                                op("getNonBuiltinLegacyPackageNames", 2, kTexts, {s}),
                                op("addLegacyPackageChecksum", 2, kVoid, {s, kChar, kChar}),
                                op("convertDataInitFromAutoToDynamic", 2, kVoid, {s}),
                                op("convertDataAccessFromPointerToDirect", 2, kVoid, {s}),
                                op("getStorageClassesWithClosure", 2, q("AbstractStorageClass"), {s}),
                                op("getMemorySectionsWithClosure", 2, q("AbstractMemorySection"), {s})}));
    }
    // Both texts together: the root entry class names the framework element.
    rows.push_back(element("CoderDataEntry", kElement, kAbstract, {},
                           {staticMetaClass(), op("getSection", 0, kChar, {q("CoderDataEntry")})}));
    // Both built-in markers carry 2048, but isBuiltin has a setter and isFromShippingContainer has
    // none.
    rows.push_back(
        element("CoderDataNamedEntry", q("CoderDataEntry"), kAbstract,
                {rw("Name", kText), rw("isBuiltin", kLogical, 2048), ro("isFromShippingContainer", kLogical, 2048)},
                {staticMetaClass(), op("isLegacy", 0, kLogical, {q("CoderDataNamedEntry")})}));
    {
        const std::string s = q("Container"), c = "Container";
        // DisplayNameCache has a type word of its own, "qe.zero.PrimitiveSet", and kSet would fail
        // there. SoftwarePlatforms and Definitions both create elements of AbstractDefinitions.
        // The singular properties RTEDefinition and CDefinitions have creators too, so a creator
        // does not imply a set.
        rows.push_back(element(
            c, q("CoderDataEntry"), kHidden,
            {rw("context", kChar, 2048), rw("ID", kText, 2048), rw("isRemoved", kLogical, 2048),
             rw("Status", q("StatusEnum"), 2048), rw("RTEDefinition", q("RuntimeEnvironment"), 2048),
             rw("CDefinitions", q("C_Definitions"), 2048), rw("useDisplayNameCacheDuringCodegen", kLogical, 2048),
             ro("ReferencedContainers", kSet, 2048), ro("SoftwarePlatforms", kSet, 2048), ro("Definitions", kSet, 2048),
             ro("DisplayNameCache", "qe.zero.PrimitiveSet", 2048)},
            {ctor(c), createInto(c, "ReferencedContainers", "ReferenceContainerInfo"),
             createInto(c, "RTEDefinition", "RuntimeEnvironment"),
             createInto(c, "SoftwarePlatforms", "AbstractDefinitions"), createInto(c, "CDefinitions", "C_Definitions"),
             createInto(c, "Definitions", "AbstractDefinitions"), staticMetaClass(),
             op("isShippingDictionary", 2, kLogical, {s}), op("init", 2, kVoid, {s}), op("isEmpty", 2, kLogical, {s}),
             op("getSection", 2, kChar, {s}), op("replaceReferencedContainers", 2, kVoid, {s}),
             op("getDefinitionByType", 2, q("AbstractDefinitions"), {s, kChar}),
             op("hasReferencedContainer", 2, kLogical, {s, kText}), op("addReferencedContainer", 2, kVoid, {s, kText}),
             op("removeReferencedContainer", 2, kVoid, {s, kText})}));
    }
    {
        const std::string s = q("DataConfiguration");
        // updateCalculatedStorageClasses lists two inputs with an optional count of 1, so it can
        // be called with the object alone. The set properties have no setter, and unlike most sets
        // in this table they carry attribute word 0.
        rows.push_back(element(
            "DataConfiguration", q("CoderDataEntry"), kConcrete,
            {rw("InitialStorageClass", q("AbstractStorageClass")),
             rw("InitialMemorySection", q("AbstractMemorySection")), rw("InitialCSCAttributesSchema", kText),
             rw("category", kText), ro("AllowableStorageClasses", kSet),
             ro("CalculatedAllowableStorageClassesForModelLevel", kSet),
             ro("CalculatedAllowableStorageClassesForIndividualLevel", kSet), ro("AllowableMemorySections", kSet)},
            {ctor("DataConfiguration"), staticMetaClass(), op("getSection", 0, kChar, {s}),
             op("isEqual", 0, kLogical, {s, s}), op("updateCalculatedStorageClasses", 0, kVoid, {s, kText}, 1)}));
    }
    {
        const std::string s = q("DataTransferService");
        // The four function names carry 2048 here, whereas the matching names of RootIOService
        // carry 0. The two rows look alike but cannot be copied from one another.
        rows.push_back(
            element("DataTransferService", q("CoderDataEntry"), kConcrete,
                    {rw("DataImplicitReadFunctionName", kChar, 2048), rw("DataImplicitWriteFunctionName", kChar, 2048),
                     rw("DataExplicitReadFunctionName", kChar, 2048), rw("DataExplicitWriteFunctionName", kChar, 2048),
                     rw("ReadMode", q("RTEWhenToCallRule"), 2048), rw("WriteMode", q("RTEWhenToCallRule"), 2048)},
                    {ctor("DataTransferService"), staticMetaClass(), op("init", 0, kVoid, {s}),
                     op("isEqual", 0, kLogical, {s, s}), op("getSection", 0, kChar, {s})}));
    }
    {
        const std::string s = q("FunctionClass");
        // HeaderFile, DefinitionFile and FunctionName carry 0, but DisplayName and DataSource
        // carry 2048, and DataSource has no setter.
        rows.push_back(
            element("FunctionClass", q("CoderDataNamedEntry"), kConcrete,
                    {rw("owner", q("C_Definitions"), 2048), rw("Description", kText),
                     rw("MemorySection", q("MemorySection")), rw("HeaderFile", kText), rw("DefinitionFile", kText),
                     rw("FunctionName", kText), rw("DisplayName", kText, 2048), ro("DataSource", kText, 2048)},
                    {ctor("FunctionClass"), staticMetaClass(), op("clone", 0, s, {s}),
                     op("copyTo", 0, s, {s, q("C_Definitions")}), op("isEqual", 0, kLogical, {s, s}),
                     op("getSection", 0, kChar, {s})}));
    }
    {
        const std::string s = q("FunctionConfiguration");
        // Unlike DataConfiguration, this class has no calculated sets and therefore no update
        // method.
        rows.push_back(element(
            "FunctionConfiguration", q("CoderDataEntry"), kConcrete,
            {rw("InitialMemorySection", q("AbstractMemorySection")), rw("InitialFunctionClass", q("FunctionClass"))},
            {ctor("FunctionConfiguration"), staticMetaClass(), op("getSection", 0, kChar, {s}),
             op("isEqual", 0, kLogical, {s, s})}));
    }
    // Declared outside a block because rows further down need it: StorageClass uses it as a
    // property type, and the structured and unstructured implementations use it as superclass and
    // result.
    const std::string group = q("GroupImplementation");
    rows.push_back(element("GroupImplementation", q("CoderDataEntry"), kAbstract,
                           {rw("HeaderFile", kText), rw("DefinitionFile", kText), rw("IsConst", kLogical),
                            rw("IsVolatile", kLogical), rw("Qualifier", kText), rw("Scope", q("ScopeEnum")),
                            rw("DataInit", q("DataInitEnum")), rw("DataInstantiation", q("DataInstantiationEnum"))},
                           {staticMetaClass(), op("clone", 0, group, {group}),
                            op("isEqual", 0, kLogical, {group, group}), op("getSection", 0, kChar, {group})}));
    // The two legacy classes differ only in class, superclass and properties.
    const auto legacy = [&](const std::string& c, const std::string& base, std::vector<PropertyRow> properties) {
        // Both arguments of the lambda are short names. For "LegacyStorageClass" with base
        // "AbstractStorageClass", the full base name becomes the superclass and also the second
        // operand of isEqual, while copyTo returns the legacy class itself.
        const std::string s = q(c);
        return element(
            c, q(base), kConcrete, std::move(properties),
            {ctor(c), createInto(c, "LegacyProps", "LegacyProperty"), staticMetaClass(),
             op("isEqual", 0, kLogical, {s, q(base)}), op("addNonInstanceSpecificProp", 0, kVoid, {s, kChar, kText}),
             op("copyTo", 0, s, {s, q("C_Definitions")}), op("isLegacy", 0, kLogical, {s})});
    };
    // Package and ClassName carry 2048 here and 0 in LegacyStorageClass, which is why the
    // properties are passed in and not shared by the lambda.
    rows.push_back(legacy("LegacyMemorySection", "AbstractMemorySection",
                          {rw("Package", kText, 2048), rw("ClassName", kText, 2048), ro("LegacyProps", kSet, 2048),
                           rw("DisplayName", kText, 2048)}));
    // Derives straight from the framework element, so neither getSection nor isEqual is expected.
    // Name is a char and Value a factory string; the two words are not interchangeable.
    rows.push_back(element("LegacyProperty", kElement, kConcrete, {rw("Name", kChar), rw("Value", kText)},
                           {ctor("LegacyProperty"), staticMetaClass()}));
    rows.push_back(legacy("LegacyStorageClass", "AbstractStorageClass",
                          {rw("Package", kText), rw("ClassName", kText), rw("CSCAttributesSchema", kText, 2048),
                           ro("LegacyProps", kSet, 2048), rw("DisplayName", kText, 2048),
                           rw("AccessibleByParameters", kLogical, 2048), rw("AccessibleBySignals", kLogical, 2048)}));
    {
        const std::string s = q("MemorySection");
        // The second operand of isEqual is the abstract base, so the comparison accepts another
        // kind of memory section, while clone and copyTo are declared to return this class.
        rows.push_back(element("MemorySection", q("AbstractMemorySection"), kConcrete,
                               {rw("Comment", kText), rw("PreStatement", kText), rw("PostStatement", kText),
                                rw("StatementsSurround", q("StatementsSurroundEnum")), rw("Alignment", kUint32, 2048),
                                rw("Size", kUint32, 2048), rw("DisplayName", kText, 2048)},
                               {ctor("MemorySection"), staticMetaClass(), op("clone", 0, s, {s}),
                                op("copyTo", 0, s, {s, q("C_Definitions")}),
                                op("isEqual", 0, kLogical, {s, q("AbstractMemorySection")})}));
    }
    // InstanceSpecific is a logical scalar, in line with the logical that StorageClass passes to
    // setPropertyInstanceSpecificity and gets back from its getter.
    rows.push_back(element("MetaPropertyInfo", kElement, kConcrete,
                           {rw("Name", kChar), rw("InstanceSpecific", kLogical)},
                           {ctor("MetaPropertyInfo"), staticMetaClass()}));
    // Both fields are chars, as are the two inputs of addLegacyPackageChecksum in C_Definitions.
    rows.push_back(element("PackageChecksum", kElement, kConcrete, {rw("PackageName", kChar), rw("Checksum", kChar)},
                           {ctor("PackageChecksum"), staticMetaClass()}));
    {
        const std::string s = q("ReferenceContainerInfo");
        // A hidden class again, with the bit for invisibility on isEqual but not on the
        // constructor or StaticMetaClass.
        rows.push_back(element(
            "ReferenceContainerInfo", kElement, kHidden, {rw("owner", q("Container"), 2048), rw("Name", kText, 2048)},
            {ctor("ReferenceContainerInfo"), staticMetaClass(), op("isEqual", 2, kLogical, {s, s})}));
    }
    {
        const std::string s = q("RootIOService");
        // InputMode and OutputMode take RTEWhenToCallRule and carry 2048, unlike the four function
        // names before them, which carry 0.
        rows.push_back(
            element("RootIOService", q("CoderDataEntry"), kConcrete,
                    {rw("RootInputImplicitReadFunctionName", kChar), rw("RootInputExplicitReadFunctionName", kChar),
                     rw("RootOutputImplicitWriteFunctionName", kChar), rw("RootOutputExplicitWriteFunctionName", kChar),
                     rw("InputMode", q("RTEWhenToCallRule"), 2048), rw("OutputMode", q("RTEWhenToCallRule"), 2048)},
                    {ctor("RootIOService"), staticMetaClass(), op("init", 0, kVoid, {s}),
                     op("isEqual", 0, kLogical, {s, s}), op("getSection", 0, kChar, {s})}));
    }
    {
        const std::string s = q("RuntimeEnvironment"), c = "RuntimeEnvironment";
        // The plural timerServices is a set without a setter and has a creator; the singular
        // timerService is settable and has none. The properties dataTransferService and
        // rootIOService start in lower case while their creators' suffixes start in upper case, so
        // the strings cannot be derived from each other. The target of copyTo is a Container, the
        // class of the owner.
        rows.push_back(element(
            c, q("CoderDataNamedEntry"), kConcrete,
            {rw("owner", q("Container")), rw("Description", kText),
             rw("dataTransferService", q("DataTransferService"), 2048), rw("rootIOService", q("RootIOService"), 2048),
             rw("HeaderFileName", kChar, 2048), rw("SourceFileName", kChar, 2048), ro("timerServices", kSet, 2048),
             rw("timerService", q("TimerService"), 2048), ro("DataSource", kText, 2048),
             rw("DisplayName", kText, 2048)},
            {ctor(c), createInto(c, "TimerServices", "TimerService"),
             createInto(c, "DataTransferService", "DataTransferService"),
             createInto(c, "RootIOService", "RootIOService"), staticMetaClass(), op("init", 0, kVoid, {s}),
             op("copyTo", 0, s, {s, q("Container")}), op("isEqual", 0, kLogical, {s, s}),
             op("getSection", 0, kChar, {s})}));
    }
    {
        const std::string s = q("SoftwareComponentTemplate"), c = "SoftwareComponentTemplate";
        // These slots hold a DataConfiguration each. Both loops below follow the order of their
        // list, and that order is compared for properties and methods alike, so a new slot has to
        // be inserted at its declared place.
        const std::vector<std::string> data = {
            "Inports",         "Outports",           "Constants", "InternalData",          "DataTransfers",
            "LocalParameters", "ParameterArguments", "ModelData", "SharedLocalDataStores", "GlobalParameters",
            "GlobalDataStores"};
        const std::vector<std::string> functions = {"InitializeTerminate", "Execution", "SharedUtility"};
        // The owner comes before the slots, just as the constructor comes before the creators.
        // With eleven data slots and three function slots the row ends up with 1 + 11 + 3 = 15
        // properties.
        std::vector<PropertyRow> properties = {rw("owner", q("C_Definitions"))};
        std::vector<MethodRow> methods = {ctor(c)};
        // One pass adds a property and its creator together, so the two lists cannot drift apart.
        // For "Inports" it adds a settable DataConfiguration property and "createIntoInports".
        for (const auto& slot : data) {
            properties.push_back(rw(slot, q("DataConfiguration")));
            methods.push_back(createInto(c, slot, "DataConfiguration"));
        }
        // Runs after the data slots, because the function slots follow them in both member lists;
        // here the element type is FunctionConfiguration.
        for (const auto& slot : functions) {
            properties.push_back(rw(slot, q("FunctionConfiguration")));
            methods.push_back(createInto(c, slot, "FunctionConfiguration"));
        }
        // The remaining methods have to be appended after the creators to keep the declared order.
        // That makes 1 + 14 + 4 = 19 methods.
        methods.insert(methods.end(),
                       {staticMetaClass(), op("getSection", 0, kChar, {s}), op("isEqual", 0, kLogical, {s, s}),
                        op("updateCalculatedCoderData", 0, kVoid, {s})});
        // The two vectors are moved because they are complete and not used again in this block.
        rows.push_back(element(c, q("CoderDataNamedEntry"), kConcrete, std::move(properties), std::move(methods)));
    }
    {
        const std::string s = q("StorageClass"), c = "StorageClass", defs = q("C_Definitions");
        // Several pairs look alike but differ. SingleInstanceStorageType is settable and
        // MultiInstanceStorageType is not. DataScope carries 0 and Scope carries 2048 with the
        // same enumeration. CSCAttributesSchema has no setter here, though it has one in
        // LegacyStorageClass. The four component properties are typed by the abstract
        // GroupImplementation, and so are the results of their creators.
        rows.push_back(element(
            c, q("AbstractStorageClass"), kConcrete,
            {rw("MemorySection", q("MemorySection")),
             rw("PreserveDimensions", kLogical),
             rw("AccessMethod", q("AccessMethod"), 2048),
             rw("IsPolymorphic", kLogical, 2048),
             rw("DataAccessType", q("DataAccessTypeEnum"), 2048),
             rw("ComponentSingleInstance", group, 2048),
             rw("ComponentMultiInstance", group, 2048),
             rw("SubcomponentSingleInstance", group, 2048),
             rw("SubcomponentMultiInstance", group, 2048),
             ro("propInfo", kSet, 2048),
             rw("StorageType", kText),
             rw("HeaderFile", kText),
             rw("DefinitionFile", kText),
             rw("Const", kLogical),
             rw("Volatile", kLogical),
             rw("OtherQualifier", kText),
             rw("DataScope", q("ScopeEnum")),
             rw("DataInit", q("DataInitEnum")),
             rw("AccessibleByParameters", kLogical),
             rw("AccessibleBySignals", kLogical),
             rw("DataAccess", q("DataAccessEnum")),
             rw("StructureTypeName", kText),
             rw("StructureInstanceName", kText),
             rw("DifferentInstanceDataSettings", kLogical),
             rw("SingleInstanceStorageType", kText),
             rw("SingleInstanceStructureTypeName", kText),
             rw("SingleInstanceStructureInstanceName", kText),
             ro("MultiInstanceStorageType", kText),
             rw("MultiInstanceStructureTypeName", kText),
             rw("MultiInstanceStructureInstanceName", kText),
             rw("MultiInstanceStructureGrouping", kText),
             rw("DirectlyAccessExternalData", kLogical, 2048),
             rw("AccessFunctionSignatures", q("AccessFunctionSignaturesEnum")),
             rw("AccessMode", q("AccessModeEnum")),
             rw("AllowedAccess", q("AllowedAccessEnum")),
             rw("GetFunctionName", kText),
             rw("SetFunctionName", kText),
             rw("Scope", q("ScopeEnum"), 2048),
             ro("CSCAttributesSchema", kText, 2048),
             rw("DisplayName", kText, 2048),
             rw("DataInstantiation", q("DataInstantiationEnum"), 2048)},
            {ctor(c), createInto(c, "PropInfo", "MetaPropertyInfo"), createInto(c, "AccessMethod", "AccessMethod"),
             createInto(c, "ComponentSingleInstance", "GroupImplementation"),
             createInto(c, "ComponentMultiInstance", "GroupImplementation"),
             createInto(c, "SubcomponentSingleInstance", "GroupImplementation"),
             createInto(c, "SubcomponentMultiInstance", "GroupImplementation"), staticMetaClass(),
             op("copyTo", 0, s, {s, defs}), op("clone", 0, s, {s}), op("cloneTo", 0, s, {s, defs}),
             op("isEqual", 0, kLogical, {s, q("AbstractStorageClass")}),
             op("setPropertyInstanceSpecificity", 0, kVoid, {s, kChar, kLogical}),
             op("getPropertyInstanceSpecificity", 0, kLogical, {s, kChar}),
             op("setComponentInstanceProperty", 0, kVoid, {s, kChar, kChar, kChar})}));
    }
    // clone takes this class but is declared to return the abstract group, and isEqual accepts any
    // group as its second operand. getSection is absent because the row lists what the class
    // itself declares, not what it inherits.
    rows.push_back(element(
        "StructuredImplementation", group, kConcrete,
        {rw("Placement", q("PlacementEnum")), rw("TypeNamingRule", kText), rw("InstanceNamingRule", kText),
         rw("ReferenceNamingRule", kText), rw("ArgumentNamingRule", kText), rw("SelfReferenceNamingRule", kText),
         rw("SelfInstanceNamingRule", kText), rw("SelfArgumentNamingRule", kText), rw("SelfTypeNamingRule", kText)},
        {ctor("StructuredImplementation"), staticMetaClass(), op("clone", 0, group, {q("StructuredImplementation")}),
         op("isEqual", 0, kLogical, {q("StructuredImplementation"), group})}));
    {
        const std::string s = q("TimerService");
        // The target of copyTo is the RuntimeEnvironment that owns the service, one level below
        // the Container that the environment itself is copied to. The five time function names are
        // chars with attribute word 0.
        rows.push_back(element(
            "TimerService", q("CoderDataNamedEntry"), kConcrete,
            {rw("owner", q("RuntimeEnvironment"), 2048), rw("TimeResolutionFunctionName", kChar),
             rw("TimeFunctionName", kChar), rw("TimeTickFunctionName", kChar), rw("DeltaTimeFunctionName", kChar),
             rw("DeltaTimeTickFunctionName", kChar), ro("DataSource", kText, 2048), rw("DisplayName", kText, 2048)},
            {ctor("TimerService"), staticMetaClass(), op("init", 0, kVoid, {s}), op("isEqual", 0, kLogical, {s, s}),
             op("copyTo", 0, s, {s, q("RuntimeEnvironment")}), op("getSection", 0, kChar, {s})}));
    }
    // Has the same shape as the structured class but adds no properties of its own, so an
    // inherited one showing up in the view would be reported by the order check.
    rows.push_back(element("UnstructuredImplementation", group, kConcrete, {},
                           {ctor("UnstructuredImplementation"), staticMetaClass(),
                            op("clone", 0, group, {q("UnstructuredImplementation")}),
                            op("isEqual", 0, kLogical, {q("UnstructuredImplementation"), group})}));
    {
        const std::string container = q("Container"), entries = q("CoderDataNamedEntry");
        // Apart from the constructor, the methods are static, so the inputs list just the real
        // arguments and a call without any has an empty list. getMetaModelVersion is the one with
        // an optional input: one text and a count of 1, which lets it be called with nothing. cut
        // and copy take entries, while paste takes the container.
        rows.push_back(element("api", kElement, kConcrete, {},
                               {ctor("api"),
                                staticMetaClass(),
                                statik("getDictionary", container, {kText}),
                                statik("loadDictionaryFromDisk", container, {kText}),
                                statik("loadBuiltin", kVoid, {}),
                                statik("saveDictionaryToDisk", kVoid, {kText}),
                                statik("hasDictionary", kLogical, {kText}),
                                statik("remove", kVoid, {container}),
                                statik("removeSharedVelmark", kVoid, {kText}),
                                statik("getNonBuiltinPackageNames", kTexts, {container}),
                                statik("hasNonLegacyCoderData", kLogical, {container}),
                                statik("initializeTransients", kVoid, {container}),
                                statik("updateCalculatedCoderData", kVoid, {container}),
                                statik("startChangeTracking", kVoid, {container}),
                                statik("stopChangeTracking", kVoid, {container}),
                                statik("undo", kVoid, {container}),
                                statik("redo", kVoid, {container}),
                                statik("cacheInstance", kVoid, {kText, container}),
                                statik("getCachedInstance", container, {kText}),
                                statik("clearCache", kVoid, {}),
                                statik("clearPackageInCache", kVoid, {kText}),
                                statik("clearBuiltin", kVoid, {}),
                                statik("getMetaModelVersion", kText, {kText}, 1),
                                statik("getSharedVelmarkChecksum", kText, {kText}),
                                statik("clearClipboard", kVoid, {}),
                                statik("cut", kVoid, {entries}),
                                statik("copy", kVoid, {entries}),
                                statik("paste", kVoid, {container}),
                                statik("freeze", kVoid, {container}),
                                statik("thaw", kVoid, {container}),
                                statik("isFrozen", kLogical, {container}),
                                statik("enableDisplayNameCacheDuringCodegen", kVoid, {container}),
                                statik("disableDisplayNameCacheDuringCodegen", kVoid, {container}),
                                statik("enableBuiltinMultiInstance", kVoid, {}),
                                statik("disableBuiltinMultiInstance", kVoid, {}),
                                statik("enableKRRTPageSwitchingForExternalParameters", kVoid, {}),
                                statik("disableKRRTPageSwitchingForExternalParameters", kVoid, {})}));
    }
    // setFeature returns an int32 as getFeature does, so void would be the wrong result word for
    // this setter.
    rows.push_back(element("feature", kElement, kConcrete, {},
                           {ctor("feature"), staticMetaClass(), statik("getFeature", kInt32, {kChar}),
                            statik("setFeature", kInt32, {kChar, kInt32})}));

    // The order of the literals is compared as well as their values, so swapping two entries fails
    // even when each keeps its number.
    rows.push_back(enumeration("AccessFunctionSignaturesEnum", {{"Value", 0}, {"Pointer", 1}}));
    rows.push_back(enumeration("AccessInterfaceEnum", {{"None", 0}, {"Implicit", 1}, {"Explicit", 2}}));
    rows.push_back(enumeration("AccessModeEnum", {{"Value", 0}, {"Pointer", 1}, {"PointerPass", 2}}));
    rows.push_back(enumeration("AllowedAccessEnum", {{"ReadWrite", 0}, {"ReadOnly", 1}, {"WriteOnly", 2}}));
    rows.push_back(enumeration("DataAccessEnum", {{"Direct", 0}, {"Function", 1}, {"Macro", 2}, {"Pointer", 3}}));
    rows.push_back(enumeration("DataAccessTypeEnum", {{"Direct", 0}, {"Pointer", 1}}));
    // The number that goes with a name is particular to the enumeration: "None" is 2 here, but 0
    // in AccessInterfaceEnum and LatchingModeEnum.
    rows.push_back(enumeration("DataInitEnum", {{"Dynamic", 0}, {"Static", 1}, {"None", 2}, {"Auto", 3}}));
    rows.push_back(enumeration("DataInstantiationEnum", {{"PerInstance", 0}, {"Shared", 1}}));
    rows.push_back(
        enumeration("LatchingModeEnum", {{"None", 0}, {"TaskEdge", 1}, {"MinimalLatency", 2}, {"Latched", 3}}));
    rows.push_back(enumeration("PlacementEnum", {{"InParent", 0}, {"InSelf", 1}, {"Standalone", 2}}));
    // The one enumeration in the table that starts at 1, so Implicit is 1 here although it is also
    // 1 in AccessInterfaceEnum for another reason, namely that "None" comes first there.
    rows.push_back(enumeration("RTEWhenToCallRule", {{"Implicit", 1}, {"Explicit", 2}}));
    rows.push_back(enumeration("ScopeEnum", {{"Imported", 0}, {"Exported", 1}}));
    rows.push_back(enumeration("StatementsSurroundEnum", {{"AllVariables", 0}, {"EachVariable", 1}}));
    rows.push_back(enumeration("StatusEnum", {{"Ready", 0}, {"Initializing", 1}, {"Pasting", 2}}));

    {
        const std::string s = q("DisplayNameInfo");
        // A value class: no superclass, no "StaticMetaClass"; the comparisons
        // carry no argument names of their own.
        MethodRow constructor{"DisplayNameInfo", 0u, "", s, {}, 0, false};
        // Written out because ctor would expect a model input, two optional ones and their names,
        // whereas this constructor takes nothing.
        std::vector<MethodRow> methods = {constructor};
        // Each comparison takes two objects of the class and returns a logical. The empty optional
        // leaves their argument names unchecked, which op could not express since it demands an
        // empty text.
        for (const char* name : {"eq", "ne", "lt"})
            methods.push_back({name, 0u, std::nullopt, kLogical, {s, s}, 0, false});
        // Written out because element would demand a superclass and the handle flag. The three
        // zeros fill the superclass flags but are not compared, as there is no superclass. Both
        // properties carry attribute word 64.
        rows.push_back({"DisplayNameInfo",
                        std::nullopt,
                        {0, 0, 0},
                        true,
                        false,
                        false,
                        false,
                        {rw("UUID", kChar, 64), rw("DisplayName", kText, 64)},
                        std::move(methods),
                        {}});
    }
    return rows;
}

// A failing case names its class instead of dumping the row's bytes.
void PrintTo(const ClassRow& row, std::ostream* os) { *os << q(row.name); }

// Built on the first call and then kept, so the parameterised cases and the coverage test read the
// same table. makeDeclarations uses the string constants at the top of the namespace, so it must
// not run before they are initialised.
const std::vector<ClassRow>& declarations() {
    static const std::vector<ClassRow> rows = makeDeclarations();
    return rows;
}

// -- reporting ----------------------------------------------------------------

std::string show(const std::string& s) { return '"' + s + '"'; }
// Being a plain function, it wins over the arithmetic template for a bool, which would otherwise
// print as 1 or 0. Pass names as std::string: a bare string literal would convert to bool and land
// here.
std::string show(bool b) { return b ? "true" : "false"; }
// Serves the attribute words, flags, counts and literal values. The constraint keeps strings and
// word lists out, so these go to their own overloads.
template <typename N>
std::string show(N n) requires std::is_arithmetic_v<N> {
    return std::to_string(n);
}
// Quotes each word, so an empty word stays visible and a space inside a word is not taken for a
// separator. {"any", "char"} prints as ("any", "char") and an empty list as ().
std::string show(const Words& words) {
    std::string out = "(";
    for (std::size_t i = 0; i < words.size(); ++i) out += (i ? ", " : "") + show(words[i]);
    return out + ")";
}

// Records a failure without ending the test, so one run lists all the differences of a class. Both
// sides must have the same type, since T is deduced from each. An overload of show for a new type
// has to be declared above this point, because argument-dependent lookup does not search this
// namespace for standard or built-in types.
template <typename T>
void expectSame(const std::string& where, const std::string& what, const T& expected, const T& got) {
    if (!(expected == got))
        ADD_FAILURE() << where << ": " << what << " expected " << show(expected) << ", got " << show(got);
}
// Takes the calls whose expected side is optional; the overload above cannot match them, as T
// would be deduced in two ways. An empty expectation passes silently, otherwise the value goes on
// to the plain comparison.
template <typename T>
void expectSame(const std::string& where, const std::string& what, const std::optional<T>& expected, const T& got) {
    if (expected) expectSame(where, what, *expected, got);
}

// Members in declaration order: a difference in the names is one failure for
// the whole list; the members found on both sides are compared field by field.
template <typename Row, typename Got, typename Fields>
void compareMembers(const std::string& where, const std::string& kind, const std::vector<Row>& expected,
                    const std::vector<Got>& got, Fields fields) {
    // Collects the names alone, so that a missing, extra or moved member shows up once with both
    // lists in full, and not as a failure for each member after it.
    Words want, have;
    for (const Row& r : expected) want.push_back(r.name);
    for (const Got& g : got) have.push_back(g.name);
    expectSame(where, kind + " order", want, have);
    // Pairs members by name and not by position, so one inserted member does not make the later
    // ones compare with the wrong partner. A member without a partner is passed over here, having
    // been reported by the order check. Should the view hold a name twice, the first is used.
    for (const Row& r : expected)
        for (const Got& g : got)
            if (g.name == r.name) {
                // The label grows from the class, as in "velmark.data.TimerService method init",
                // so each field's failure can be traced without further context.
                fields(where + " " + kind + " " + r.name, r, g);
                break;
            }
}

// Checks one row against the view of the same class. None of the checks stops the function, so a
// wrong superclass does not hide differences in the members.
void compare(const ClassRow& row, const ozal::ClassView& view) {
    const std::string where = q(row.name);
    if (row.superclass) {
        // The count has to be checked first, because front() on an empty list is undefined. Zero
        // or several superclasses are reported by count, and the name and flags are then skipped.
        if (view.superclasses.size() != 1) {
            ADD_FAILURE() << where << ": expected the one superclass " << show(*row.superclass) << ", got "
                          << view.superclasses.size() << " superclasses";
        } else {
            const auto& s = view.superclasses.front();
            expectSame(where, "superclass", *row.superclass, s.name);
            // Turns the three flags into words so that one failure shows them together: 1, 0, 1
            // becomes ("1", "0", "1").
            expectSame(where, "superclass flags", Words{show(row.flags[0]), show(row.flags[1]), show(row.flags[2])},
                       Words{show(s.first), show(s.second), show(s.third)});
        }
    } else if (!view.superclasses.empty()) {
        // Names just the first of the unexpected superclasses; the branch guarantees that there is
        // at least one.
        ADD_FAILURE() << where << ": expected no superclass, got " << show(view.superclasses.front().name);
    }
    expectSame(where, "isHidden", row.hidden, view.isHidden);
    expectSame(where, "isAbstract", row.abstract, view.isAbstract);
    expectSame(where, "isHandle", row.handle, view.isHandle);
    expectSame(where, "isEnumeration", row.enumeration, view.isEnumeration);
    // The row has no field for this flag, so it is checked for enumerations alone, where false is
    // expected. Other classes may report either value without a failure.
    if (row.enumeration) expectSame(where, "isConstructedOnLoad", false, view.isConstructedOnLoad);

    // The three lambdas capture nothing: compareMembers hands them the finished label with the
    // expected and the reported member.
    compareMembers(where, "property", row.properties, view.properties,
                   [](const std::string& member, const PropertyRow& p, const ozal::ClassView::Property& got) {
                       expectSame(member, "type word", p.typeWord, got.typeWord);
                       expectSame(member, "attribute word", p.attributes, got.attributes);
                       expectSame(member, "setter", p.settable, got.hasSetter);
                   });
    compareMembers(where, "method", row.methods, view.methods,
                   [](const std::string& member, const MethodRow& m, const ozal::ClassView::Method& got) {
                       // The attribute word, the argument names and the optional count can be
                       // empty in the row, and these calls then pick the overload that skips them.
                       // The remaining fields are compared in each case.
                       expectSame(member, "attribute word", m.attributes, got.attributes);
                       expectSame(member, "argument names", m.argumentNames, got.argumentNames);
                       expectSame(member, "result word", m.result, got.result);
                       expectSame(member, "input words", m.inputs, got.inputs);
                       expectSame(member, "optional count", m.optional, got.optional);
                       expectSame(member, "static", m.isStatic, got.isStatic);
                       // The expected visibility is derived from bit 2 of the row's word: 0, 8 and
                       // 520 mean visible, 2 and 4098 mean not visible. It is checked against a
                       // separate field of the view, so a matching word with the wrong visibility
                       // still fails.
                       if (m.attributes) expectSame(member, "visible", (*m.attributes & 2u) == 0, got.isVisible);
                   });
    compareMembers(where, "literal", row.literals, view.literals,
                   [](const std::string& member, const LiteralRow& l, const ozal::ClassView::Literal& got) {
                       // A value missing on the reported side is a failure, unlike a value missing
                       // in the row's optional fields, which skips a check.
                       if (got.value) expectSame(member, "value", l.value, *got.value);
                       else ADD_FAILURE() << member << ": its value is no int32 scalar";
                   });
}

// Runs one case per row, with the row as its parameter.
class Declarations : public ::testing::TestWithParam<ClassRow> {
protected:
    // Runs once before the first case of the suite, so the package is initialised before a class
    // is looked up by name.
    static void SetUpTestSuite() { QLInitialize_velmark_data(); }
};

TEST_P(Declarations, match_the_member_tables) {
    const ClassRow& row = GetParam();
    // Optional so that the view can be created inside the try block and still be used after it,
    // without needing a default constructor.
    std::optional<ozal::ClassView> view;
    try {
        // The try block covers the lookup alone. An exception becomes a failure of this one class,
        // with its name, and the other classes are still tested.
        view = ozal::Environment::get().describe(q(row.name));
    } catch (const std::exception& e) {
        // FAIL returns from the test, which is what makes it valid to dereference the view below.
        FAIL() << q(row.name) << " cannot be described: " << e.what();
    }
    compare(row, *view);
}

// The short name becomes the suffix of the test name. GoogleTest accepts just letters, digits and
// underscores there and requires the names to be unique, so the full name with its dots would not
// do and a class may have one row at most.
INSTANTIATE_TEST_SUITE_P(EveryClass, Declarations, ::testing::ValuesIn(declarations()),
                         [](const ::testing::TestParamInfo<ClassRow>& param) { return param.param.name; });

// Closes the gap that the parameterised cases leave: they run over the rows, so a class without a
// row would go untested in silence. The two name sets are compared in both directions.
TEST(DeclarationsTable, covers_every_class_of_the_package) {
    // Repeated here because this is a different suite without that fixture, and it may be run
    // alone by a filter. In a full run the package is thus initialised twice in one process.
    QLInitialize_velmark_data();
    std::set<std::string> listed;
    for (const ClassRow& row : declarations()) listed.insert(q(row.name));
    std::set<std::string> declared;
    for (const std::string& name : ozal::Environment::get().classesOf("velmark.data")) declared.insert(name);
    // The entry-reference handle class is written by hand and has its own tests.
    declared.erase(q("CoderDataReference"));
    // Catches a class that was added to the package without a row; each such class is reported by
    // its full name.
    for (const std::string& name : declared)
        if (!listed.count(name)) ADD_FAILURE() << name << " is declared by the package but has no row here";
    // Catches the reverse, a row whose class was removed, renamed or misspelt.
    for (const std::string& name : listed)
        if (!declared.count(name)) ADD_FAILURE() << name << " has a row here but is not declared by the package";
}

}  // namespace
