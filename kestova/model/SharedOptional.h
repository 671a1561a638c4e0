#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestova {

template <class T> class SharedOptional;

namespace shared_optional {
// A type that is neither the optional itself nor another form of it.
template <class T, class U>
concept OtherThan = !std::is_same_v<U, SharedOptional<T>> && !std::is_same_v<U, std::optional<T>> &&
                    !std::is_same_v<U, std::nullopt_t>;
template <class T, class U>
concept ComparesWith = requires(const T &t, const U &u)
{
    t == u;
};
} // namespace shared_optional

// An optional value kept out of line and shared between copies until one
// of them changes it, used as std::optional is (the same operations, the
// same comparisons, converting to and from it). A record holds a pointer
// where it held the value: a transaction keeps its optional values (the
// parsed snapshot, the recognised text and tokens, numbers and codes) this
// way, so the ledger's list of them is about a third of the size and
// closing a gap in it moves a third of the bytes. An absent value takes no
// memory besides the pointer; it moves as its bytes (a relocatable member
// of a relocatable record).
//
// References from * and -> stay good while this value is neither reset nor
// given another value that a copy shares; assigning to an unshared value
// writes over it in place, as std::optional does.
template <class T> class SharedOptional {
    struct Node : QSharedData {
        template <class... Args>
        explicit Node(std::in_place_t, Args &&...args) : value(std::forward<Args>(args)...)
        {
        }
        T value;
    };

    template <class U>
    static constexpr bool isValueLike =
        shared_optional::OtherThan<T, std::remove_cvref_t<U>> &&std::is_constructible_v<T, U>;

public:
    using value_type = T;

    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(const std::optional<T> &value) { *this = value; }
    SharedOptional(std::optional<T> &&value) { *this = std::move(value); }
    template <class U = T>
    requires isValueLike<U> SharedOptional(U &&value)
        : m_node(new Node(std::in_place, std::forward<U>(value)))
    {
    }

    SharedOptional &operator=(std::nullopt_t)
    {
        reset();
        return *this;
    }
    SharedOptional &operator=(const std::optional<T> &value)
    {
        if (value)
            set(*value);
        else
            reset();
        return *this;
    }
    SharedOptional &operator=(std::optional<T> &&value)
    {
        if (value)
            set(std::move(*value));
        else
            reset();
        return *this;
    }
    template <class U = T>
    requires isValueLike<U> SharedOptional &operator=(U &&value)
    {
        set(std::forward<U>(value));
        return *this;
    }

    // The value as a std::optional of its own (a copy sharing its data).
    operator std::optional<T>() const { return m_node ? std::optional<T>(m_node->value) : std::nullopt; }

    bool has_value() const { return bool(m_node); }
    explicit operator bool() const { return has_value(); }

    const T &operator*() const { return m_node->value; }
    T &operator*() { return edited(); }
    const T *operator->() const { return &m_node->value; }
    T *operator->() { return &edited(); }

    const T &value() const
    {
        if (!m_node)
            throw std::bad_optional_access();
        return m_node->value;
    }
    T &value()
    {
        if (!m_node)
            throw std::bad_optional_access();
        return edited();
    }
    template <class U> T value_or(U &&fallback) const
    {
        return m_node ? m_node->value : static_cast<T>(std::forward<U>(fallback));
    }

    void reset() { m_node.reset(); }
    template <class... Args> T &emplace(Args &&...args)
    {
        m_node = new Node(std::in_place, std::forward<Args>(args)...);
        return m_node->value;
    }

    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.m_node.data() == b.m_node.data())
            return true;
        return a.m_node && b.m_node && a.m_node->value == b.m_node->value;
    }
    friend bool operator==(const SharedOptional &a, std::nullopt_t) { return !a.m_node; }
    friend bool operator==(const SharedOptional &a, const std::optional<T> &b)
    {
        return b ? a.m_node && a.m_node->value == *b : !a.m_node;
    }
    template <class U>
    requires shared_optional::OtherThan<T, U> && shared_optional::ComparesWith<T, U>
    friend bool operator==(const SharedOptional &a, const U &b) { return a.m_node && a.m_node->value == b; }

private:
    template <class U> void set(U &&value)
    {
        // Written over in place when no copy shares it, as std::optional is.
        if (m_node && m_node->ref.loadRelaxed() == 1)
            m_node->value = std::forward<U>(value);
        else
            m_node = new Node(std::in_place, std::forward<U>(value));
    }
    T &edited()
    {
        m_node.detach();
        return m_node->value;
    }

    QExplicitlySharedDataPointer<Node> m_node;
};

} // namespace kestova
