#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

// The controls of a dialog's template carry their id in the dynamic property "controlId" (set in
// the .ui files), while their object names say what they hold. The language file gives each of
// them a text in template order, and tests and the main window's commands find them by id.
// Static texts have no id of their own but take their line all the same: they carry
// kStaticTextId.
inline constexpr char kControlIdProperty[] = "controlId";
inline constexpr int kStaticTextId = -1;

// The control's id, or nothing when the object is no template control.
inline std::optional<int> ControlId(const QObject* object) {
    const QVariant id = object->property(kControlIdProperty);
    if (!id.isValid()) return std::nullopt;
    return id.toInt();
}

inline void SetControlId(QObject* object, int id) { object->setProperty(kControlIdProperty, id); }

// The first descendant of `parent` of type T with the given control id, or nullptr.
template <typename T>
T* FindControl(const QObject* parent, int id) {
    for (T* child : parent->findChildren<T*>()) {
        if (ControlId(child) == id) return child;
    }
    return nullptr;
}
