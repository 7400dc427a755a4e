"""Reflection of each element class: property values read, tested and set by
meta-object, and the property of a stored index."""

from velmark_gen_common import literal_guard


def value_of(p, field):
    """A reflection value of an attribute or single element field."""
    if p.kind == "attr" or (p.kind == "derived" and p.type_kind != "class"):
        if p.type_kind == "enumeration":
            return f"detail::attributeValue({field}, detail::schema().enum_{p.type})"
        return f"detail::attributeValue({field})"
    return f"detail::elementValue({field}, detail::schema().cls_{p.type})"


def gen_reflection(s, c):
    x = c.name
    if not c.props:
        return []
    stored = c.stored
    order = ([p for p in stored if p.kind in ("attr", "attrmap")] + [p for p in stored if p.kind in ("ref", "cont", "owner")]
             + [p for p in stored if p.many_element] + c.derived)
    out = [f"bool {x}::Impl::hasPropertyValue(const qe::zero::meta::Property& property, ReflectionPrivateTag tag) const {{",
           "    const MetaPackageVelmark_data& s = detail::schema();"]
    always = [p for p in order if p.kind == "attr" or (p.kind == "derived" and not p.row["derived_has"])]
    if always:
        out.append("    if (" + " ||\n        ".join(f"property == s.{p.member}" for p in always) + ")\n        return true;")
    for p in order:
        if p.kind in ("ref", "cont", "attrmap", "refs", "conts", "map"):
            out.append(f"    if (property == s.{p.member}) return has{p.cap}();")
        elif p.kind == "owner":
            out.append(f"    if (property == s.{p.member}) return hasOwner();")
        elif p.kind == "derived" and p.row["derived_has"]:
            out.append(f"    if (property == s.{p.member}) return {p.row['derived_has']}();")
    out += [f"    return {c.base_impl}::hasPropertyValue(property, tag);", "}", ""]

    out += [f"qe::zero::Value {x}::Impl::getPropertyValue(const qe::zero::meta::Property& property, ReflectionPrivateTag tag) const {{",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in order:
        f = f"m_{p.name}"
        if p.kind == "attr":
            out.append(f"    if (property == s.{p.member}) return {value_of(p, f)};")
        elif p.kind in ("ref", "cont"):
            out.append(f"    if (property == s.{p.member}) return {value_of(p, f'(detail::isRawTag(tag) ? {f} : get{p.cap}())')};")
        elif p.kind == "owner":
            out.append(f"    if (property == s.{p.member}) return detail::elementValue(getOwner(), s.cls_{p.type});")
        elif p.kind == "attrmap":
            out.append(f"    if (property == s.{p.member}) return qe::zero::Value::createCollectionValue({f});")
        elif p.many_element:
            resolve = "resolveMapProxies" if p.kind == "map" else "resolveProxies"
            out += [f"    if (property == s.{p.member}) {{", f"        if (!detail::isRawTag(tag)) {f}.{resolve}();",
                    f"        return qe::zero::Value::createCollectionValue({f});", "    }"]
        elif p.kind == "derived":
            out.append(f"    if (property == s.{p.member}) return {value_of(p, p.row['derived_getter'] + '()')};")
    out += [f"    return {c.base_impl}::getPropertyValue(property, tag);", "}", ""]

    out += [f"void {x}::Impl::setPropertyValue(const qe::zero::meta::Property& property, const qe::zero::Value& value,",
            "                                ReflectionPrivateTag tag) {",
            "    const MetaPackageVelmark_data& s = detail::schema();"]
    for p in order:
        f = f"m_{p.name}"
        read = f"detail::readValue<{p.native}>(value, property)"
        if p.kind == "attr":
            out += [f"    if (property == s.{p.member}) {{", f"        set{p.cap}({read});", "        return;", "    }"]
        elif p.kind in ("ref", "cont"):
            out += [f"    if (property == s.{p.member}) {{", f"        const {p.native} element = {read};",
                    f"        if (detail::isRawTag(tag) && detail::replacesProxy(element, {f})) {f} = {p.native}();",
                    f"        set{p.cap}(element);", "        return;", "    }"]
        elif p.kind == "owner":
            out += [f"    if (property == s.{p.member}) {{", f"        setOwner({read});", "        return;", "    }"]
        elif p.kind == "derived":
            if p.row["derived_setter"]:
                setter = [f"        {p.row['derived_setter']}({read});"]
                if p.type_kind == "enumeration":
                    setter = [f"        const {p.native} literal = {read};",
                              "    " + literal_guard(p, "literal")[0], f"        {p.row['derived_setter']}(literal);"]
                out += [f"    if (property == s.{p.member}) {{", *setter, "        return;", "    }"]
            else:
                out.append(f"    if (property == s.{p.member}) detail::refuseReadOnly(property);")
    out += [f"    {c.base_impl}::setPropertyValue(property, value, tag);", "}", ""]

    if stored:
        out += [f"qe::zero::meta::Property {x}::Impl::getPropertyByIndex(std::uint32_t index) const {{",
                "    switch (index) {"]
        for p in stored:
            out.append(f"    case {p.index}: return detail::schema().{p.member};")
        out += ["    default: break;", "    }", f"    return {c.base_impl}::getPropertyByIndex(index);", "}", ""]
    return out
