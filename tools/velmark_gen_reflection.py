"""Reflection of each element class: property values read, tested and set by
meta-object, and the property of a stored index."""

from velmark_gen_common import block, literal_guard


def value_of(p, field):
    """A reflection value of an attribute or single element field."""
    if p.kind == "attr" or (p.kind == "derived" and p.type_kind != "class"):
        if p.type_kind == "enumeration":
            return f"detail::attributeValue({field}, detail::schema().enum_{p.type})"
        if p.type_kind == "datatype":
            return f"qe::zero::Value::createDatatypeValue(detail::schema().dt_{p.type}, {field})"
        return f"detail::attributeValue({field})"
    return f"detail::elementValue({field}, detail::schema().cls_{p.type})"


REFLECTION = """\
bool $x::Impl::hasPropertyValue(const qe::zero::meta::Property& property, ReflectionPrivateTag tag) const {
    const ${schema_cls}& s = detail::schema();
$has
    return $base::hasPropertyValue(property, tag);
}

qe::zero::Value $x::Impl::getPropertyValue(const qe::zero::meta::Property& property, ReflectionPrivateTag tag) const {
    const ${schema_cls}& s = detail::schema();
$get
    return $base::getPropertyValue(property, tag);
}

void $x::Impl::setPropertyValue(const qe::zero::meta::Property& property, const qe::zero::Value& value,
                                ReflectionPrivateTag tag) {
    const ${schema_cls}& s = detail::schema();
$set
    $base::setPropertyValue(property, value, tag);
}
"""

BY_INDEX = """\
qe::zero::meta::Property $x::Impl::getPropertyByIndex(std::uint32_t index) const {
    switch (index) {
$cases
    default: break;
    }
    return $base::getPropertyByIndex(index);
}
"""

# hasPropertyValue for a property that is not always set, by kind.
HAS = {kind: "    if (property == s.$member) return has$P();" for kind in ("ref", "cont", "attrmap", "attrs", "refs", "conts", "map")}
HAS["owner"] = "    if (property == s.$member) return hasOwner();"

GET_COLLECTION = """\
    if (property == s.$member) {
        if (!detail::isRawTag(tag)) $f.$resolve();
        return qe::zero::Value::createCollectionValue($f);
    }"""

SET_ATTRIBUTE = """\
    if (property == s.$member) {
        set$P($read);
        return;
    }"""

SET_ELEMENT = """\
    if (property == s.$member) {
        const $n element = $read;
        if (detail::isRawTag(tag) && detail::replacesProxy(element, $f)) $f = $n();
        set$P(element);
        return;
    }"""

SET_OWNER = """\
    if (property == s.$member) {
        setOwner($read);
        return;
    }"""

SET_DERIVED = """\
    if (property == s.$member) {
        $setter($read);
        return;
    }"""

SET_DERIVED_LITERAL = """\
    if (property == s.$member) {
        const $n literal = $read;
    $guard
        $setter(literal);
        return;
    }"""


def reflection_order(c):
    """Attributes, single elements, collections, then derived properties."""
    stored = c.stored
    return ([p for p in stored if p.kind in ("attr", "attrmap", "attrs")] + [p for p in stored if p.kind in ("ref", "cont", "owner")]
            + [p for p in stored if p.many_element] + c.derived)


def has_value(order):
    always = [p for p in order if p.kind == "attr" or (p.kind == "derived" and not p.row["derived_has"])]
    out = []
    if always:
        out.append("    if (" + " ||\n        ".join(f"property == s.{p.member}" for p in always) + ")\n        return true;")
    for p in order:
        if p.kind in HAS:
            out += block(HAS[p.kind], **p.values())
        elif p.kind == "derived" and p.row["derived_has"]:
            out.append(f"    if (property == s.{p.member}) return {p.row['derived_has']}();")
    return out


def get_value(p):
    v = p.values()
    f = v["f"]
    if p.kind == "attr":
        return [f"    if (property == s.{p.member}) return {value_of(p, f)};"]
    if p.kind in ("ref", "cont"):
        return [f"    if (property == s.{p.member}) return {value_of(p, f'(detail::isRawTag(tag) ? {f} : get{p.cap}())')};"]
    if p.kind == "owner":
        return [f"    if (property == s.{p.member}) return detail::elementValue(getOwner(), s.cls_{p.type});"]
    if p.kind in ("attrmap", "attrs"):
        return [f"    if (property == s.{p.member}) return qe::zero::Value::createCollectionValue({f});"]
    if p.many_element:
        return block(GET_COLLECTION, resolve="resolveMapProxies" if p.kind == "map" else "resolveProxies", **v)
    return [f"    if (property == s.{p.member}) return {value_of(p, p.row['derived_getter'] + '()')};"]


def set_value(p):
    v = p.values(read=f"detail::readValue<{p.native}>(value, property)")
    if p.kind == "attr":
        return block(SET_ATTRIBUTE, **v)
    if p.kind in ("ref", "cont"):
        return block(SET_ELEMENT, **v)
    if p.kind == "owner":
        return block(SET_OWNER, **v)
    if p.kind == "derived":
        setter = p.row["derived_setter"]
        if not setter:
            return [f"    if (property == s.{p.member}) detail::refuseReadOnly(property);"]
        if p.type_kind == "enumeration":
            return block(SET_DERIVED_LITERAL, setter=setter, guard=literal_guard(p, "literal")[0], **v)
        return block(SET_DERIVED, setter=setter, **v)
    return []


def gen_reflection(s, c):
    if not c.props:
        return []
    order = reflection_order(c)
    out = block(REFLECTION, x=c.name, base=c.base_impl, has=has_value(order),
                get=[line for p in order for line in get_value(p)],
                set=[line for p in order for line in set_value(p)]) + [""]
    if c.stored:
        out += block(BY_INDEX, x=c.name, base=c.base_impl,
                     cases=[f"    case {p.index}: return detail::schema().{p.member};" for p in c.stored]) + [""]
    return out
