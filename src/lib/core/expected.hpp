// gridpack::expected and gridpack::unexpected: std::expected for every
// compiler the project builds with.
//
// libstdc++ 12 provides <expected> only when the compiler reports C++20
// concepts in full (__cpp_concepts >= 202002L). g++ 12 does; clang 14,
// which builds the fuzz and sanitizer targets, does not, so the header comes
// out empty. In that one case this file supplies, in gridpack's own
// namespace, the subset of std::expected that the project uses:
// construction from values and unexpected, copy and move, has_value,
// operator bool, *, ->, value(), error(), value_or and emplace. Everywhere
// else the names are std's own, brought into gridpack. Code names them
// gridpack::expected / gridpack::unexpected and never std:: directly, so it
// builds the same way with either.
#pragma once

#include <expected>

#if defined(__cpp_lib_expected)

namespace gridpack {
using std::bad_expected_access;
using std::expected;
using std::unexpect;
using std::unexpect_t;
using std::unexpected;
}  // namespace gridpack

#else

#include <exception>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <variant>

namespace gridpack {
namespace expected_fallback {

using std::exception;
using std::false_type;
using std::in_place_index;
using std::in_place_t;
using std::is_assignable_v;
using std::is_constructible_v;
using std::is_convertible_v;
using std::is_default_constructible_v;
using std::is_same_v;
using std::is_void_v;
using std::monostate;
using std::remove_cvref_t;
using std::true_type;
using std::variant;

// Declared ahead of its definition because the traits below must name it, and the constraints of
// expected use those traits.
template <typename E>
class unexpected;

template <typename T, typename E>
class expected;

// The primary template is only declared here, since its definition derives from the void
// specialization, which must be complete first.
template <typename E>
class bad_expected_access;

// Does not depend on an error type, so a handler that catches this base also catches
// bad_expected_access<E> for every E.
template <>
class bad_expected_access<void> : public exception {
 public:
  // The fixed description of every bad_expected_access.
  const char* what() const noexcept override { return "bad access to std::expected without expected value"; }
};

template <typename E>
class bad_expected_access : public bad_expected_access<void> {
 public:
  // Takes the error by value and moves it in: a throw from an lvalue expected costs one copy, a
  // throw from an rvalue one none.
  explicit bad_expected_access(E e) : error_(std::move(e)) {}

  // The error held by the expected that was accessed for its value.
  E& error() & noexcept { return error_; }
  const E& error() const& noexcept { return error_; }
  // Chosen for an rvalue exception, so the error can be moved out instead of copied.
  E&& error() && noexcept { return std::move(error_); }
  const E&& error() const&& noexcept { return std::move(error_); }

 private:
  E error_;
};

// Tag that selects the constructors building an error in place. The explicit default constructor
// keeps a bare {} from converting to it, so a call has to name the tag.
struct unexpect_t {
  explicit unexpect_t() = default;
};
inline constexpr unexpect_t unexpect{};

namespace expected_polyfill_detail {
// Matches the bare type only: a const or reference type falls to the false case, so callers strip
// those with remove_cvref_t first unless the type was deduced without them.
template <typename T>
struct is_unexpected : false_type {};
template <typename E>
struct is_unexpected<unexpected<E>> : true_type {};
template <typename T>
struct is_expected : false_type {};
template <typename T, typename E>
struct is_expected<expected<T, E>> : true_type {};
}  // namespace expected_polyfill_detail

// Marks a value as an error. The wrapper is what tells expected which side is meant when T and E
// are the same type or convert to each other.
template <typename E>
class [[nodiscard]] unexpected {
 public:
  // Would otherwise also take a non-const unexpected, or the in_place_t tag, as the error value.
  // The two exclusions leave those to the copy constructor and the tagged constructor.
  template <typename Err = E>
    requires(!is_same_v<remove_cvref_t<Err>, unexpected> && !is_same_v<remove_cvref_t<Err>, in_place_t> &&
             is_constructible_v<E, Err>)
  constexpr explicit unexpected(Err&& e) : error_(std::forward<Err>(e)) {}

  // Builds the error directly from the arguments, with no temporary E to move from.
  template <typename... Args>
    requires is_constructible_v<E, Args...>
  constexpr explicit unexpected(in_place_t, Args&&... args) : error_(std::forward<Args>(args)...) {}

  constexpr unexpected(const unexpected&) = default;
  constexpr unexpected(unexpected&&) = default;
  constexpr unexpected& operator=(const unexpected&) = default;
  constexpr unexpected& operator=(unexpected&&) = default;

  // The error value.
  constexpr E& error() & noexcept { return error_; }
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }
  constexpr const E&& error() const&& noexcept { return std::move(error_); }

  // Goes through error() rather than error_, because unexpected<E2> is a different class whose
  // private member is out of reach when E2 differs from E.
  template <typename E2>
  friend constexpr bool operator==(const unexpected& x, const unexpected<E2>& y) {
    return x.error() == y.error();
  }

 private:
  E error_;
};

// Deduces from a by-value parameter, so arrays decay: unexpected("x") is an unexpected<const
// char*>.
template <typename E>
unexpected(E) -> unexpected<E>;

// Holds either a T or an E in a variant, picked by index and never by type, so expected<int, int>
// is still unambiguous. Result<T> derives from this and inherits its constructors and assignments.
template <typename T, typename E>
class [[nodiscard]] expected {
 public:
  using value_type = T;
  using error_type = E;
  using unexpected_type = unexpected<E>;

  template <typename U>
  using rebind = expected<U, error_type>;

  // Default construction is a success holding a value-initialized T, so expected<int, E>() holds
  // 0. It does not exist when T has no default constructor.
  constexpr expected()
    requires is_default_constructible_v<T>
      : storage_(in_place_index<0>) {}

  constexpr expected(const expected&) = default;
  constexpr expected(expected&&) = default;
  constexpr expected& operator=(const expected&) = default;
  constexpr expected& operator=(expected&&) = default;

  // Takes anything T can be built from, except the types that have constructors of their own here.
  // Only this exact expected type is excluded, not a class derived from it, which is why Result
  // declares its own constructor from Result&. Implicit only where U converts to T implicitly.
  template <typename U = T>
    requires(!is_same_v<remove_cvref_t<U>, in_place_t> && !is_same_v<remove_cvref_t<U>, expected> &&
             !is_same_v<remove_cvref_t<U>, unexpect_t> &&
             !expected_polyfill_detail::is_unexpected<remove_cvref_t<U>>::value && is_constructible_v<T, U>)
  constexpr explicit(!is_convertible_v<U, T>) expected(U&& v)
      : storage_(in_place_index<0>, std::forward<U>(v)) {}

  // Converts between expected types, value to value or error to error. It steps aside when T can
  // be built from the other expected itself, leaving that case to the constructor from a value.
  template <typename U, typename G>
    requires(!is_same_v<expected<U, G>, expected> && is_constructible_v<T, const U&> &&
             is_constructible_v<E, const G&> && !is_constructible_v<T, const expected<U, G>&>)
  constexpr explicit(!is_convertible_v<const U&, T> || !is_convertible_v<const G&, E>)
      expected(const expected<U, G>& other)
      : storage_(make_from(other)) {}

  template <typename U, typename G>
    requires(!is_same_v<expected<U, G>, expected> && is_constructible_v<T, U> && is_constructible_v<E, G> &&
             !is_constructible_v<T, expected<U, G>&&>)
  constexpr explicit(!is_convertible_v<U, T> || !is_convertible_v<G, E>) expected(expected<U, G>&& other)
      : storage_(make_from(std::move(other))) {}

  // Implicit when G converts to E, which lets a function returning an expected write a plain
  // return of an unexpected.
  template <typename G>
    requires is_constructible_v<E, const G&>
  constexpr explicit(!is_convertible_v<const G&, E>) expected(const unexpected<G>& u)
      : storage_(in_place_index<1>, u.error()) {}

  // G is deduced inside unexpected<G>, so this is a true rvalue reference and not a forwarding
  // one: lvalues go to the overload above and are copied.
  template <typename G>
    requires is_constructible_v<E, G>
  constexpr explicit(!is_convertible_v<G, E>) expected(unexpected<G>&& u)
      : storage_(in_place_index<1>, std::move(u).error()) {}

  template <typename... Args>
    requires is_constructible_v<T, Args...>
  constexpr explicit expected(in_place_t, Args&&... args)
      : storage_(in_place_index<0>, std::forward<Args>(args)...) {}

  template <typename... Args>
    requires is_constructible_v<E, Args...>
  constexpr explicit expected(unexpect_t, Args&&... args)
      : storage_(in_place_index<1>, std::forward<Args>(args)...) {}

  // Needs T both constructible and assignable from U, since which of the two happens is known only
  // at run time.
  template <typename U = T>
    requires(!is_same_v<remove_cvref_t<U>, expected> &&
             !expected_polyfill_detail::is_unexpected<remove_cvref_t<U>>::value && is_constructible_v<T, U> &&
             is_assignable_v<T&, U>)
  constexpr expected& operator=(U&& v) {
    // A held value is assigned to, so the T object lives on; a held error is destroyed and a new T
    // built in its place.
    if (has_value()) {
      std::get<0>(storage_) = std::forward<U>(v);
    } else {
      storage_.template emplace<0>(std::forward<U>(v));
    }
    return *this;
  }

  template <typename G>
  constexpr expected& operator=(const unexpected<G>& u) {
    // The old content is destroyed before the new error is built, so u must not refer into this
    // object.
    storage_.template emplace<1>(u.error());
    return *this;
  }

  template <typename G>
  constexpr expected& operator=(unexpected<G>&& u) {
    storage_.template emplace<1>(std::move(u).error());
    return *this;
  }

  // Replaces the content by a value built from `args` and returns it.
  template <typename... Args>
  constexpr T& emplace(Args&&... args) {
    // The previous value or error is destroyed first, so the arguments must not refer to it.
    return storage_.template emplace<0>(std::forward<Args>(args)...);
  }

  // True when a value is held.
  constexpr bool has_value() const noexcept { return storage_.index() == 0; }
  // Tells success, not the value: an expected<bool, E> holding false is still true here. Write *x
  // to get at the bool.
  constexpr explicit operator bool() const noexcept { return has_value(); }

  // The held value; only valid when has_value().
  constexpr T* operator->() noexcept { return std::get_if<0>(&storage_); }
  constexpr const T* operator->() const noexcept { return std::get_if<0>(&storage_); }
  // get_if yields null when the error is held and nothing here tests for that, so has_value() must
  // be checked first.
  constexpr T& operator*() & noexcept { return *std::get_if<0>(&storage_); }
  constexpr const T& operator*() const& noexcept { return *std::get_if<0>(&storage_); }
  constexpr T&& operator*() && noexcept { return std::move(*std::get_if<0>(&storage_)); }
  constexpr const T&& operator*() const&& noexcept { return std::move(*std::get_if<0>(&storage_)); }

  // The held value; throws bad_expected_access carrying the error otherwise.
  constexpr T& value() & {
    // Copies the error into the exception, leaving this object unchanged.
    if (!has_value()) throw bad_expected_access<E>(error());
    return **this;
  }
  constexpr const T& value() const& {
    if (!has_value()) throw bad_expected_access<E>(error());
    return **this;
  }
  constexpr T&& value() && {
    // Inside the function *this is an lvalue even in the && overload, so the explicit move is what
    // avoids copying the error.
    if (!has_value()) throw bad_expected_access<E>(std::move(error()));
    return std::move(**this);
  }
  constexpr const T&& value() const&& {
    if (!has_value()) throw bad_expected_access<E>(error());
    return std::move(**this);
  }

  // The held error; only valid when !has_value().
  constexpr E& error() & noexcept { return *std::get_if<1>(&storage_); }
  constexpr const E& error() const& noexcept { return *std::get_if<1>(&storage_); }
  // GRIDPACK_TRY and with_context reach this overload through std::move(result).error(). The index
  // stays 1 afterwards, so the object still reports failure, with a moved-from error.
  constexpr E&& error() && noexcept { return std::move(*std::get_if<1>(&storage_)); }
  constexpr const E&& error() const&& noexcept { return std::move(*std::get_if<1>(&storage_)); }

  // The held value, or `fallback` converted to T when an error is held.
  template <typename U>
  constexpr T value_or(U&& fallback) const& {
    // Only the chosen branch is evaluated, so the fallback is not converted when a value is held.
    return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  constexpr T value_or(U&& fallback) && {
    // Moves the held value out, which leaves this object holding a moved-from T.
    return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(fallback));
  }

  template <typename T2, typename E2>
    requires(!is_void_v<T2>)
  friend constexpr bool operator==(const expected& x, const expected<T2, E2>& y) {
    // A success never equals a failure. Past this test both sides are in the same state, so one
    // has_value() decides which members may be read.
    if (x.has_value() != y.has_value()) return false;
    return x.has_value() ? *x == *y : x.error() == y.error();
  }
  // Excluding expected and unexpected keeps this overload from competing with the ones written for
  // them. An expected that holds an error equals no plain value.
  template <typename T2>
    requires(!expected_polyfill_detail::is_unexpected<T2>::value &&
             !expected_polyfill_detail::is_expected<T2>::value)
  friend constexpr bool operator==(const expected& x, const T2& v) {
    return x.has_value() && static_cast<bool>(*x == v);
  }
  template <typename E2>
  friend constexpr bool operator==(const expected& x, const unexpected<E2>& e) {
    return !x.has_value() && static_cast<bool>(x.error() == e.error());
  }

 private:
  // Chooses the alternative at run time, which a member initializer cannot do with in_place_index
  // alone; the returned variant initializes storage_ directly.
  template <typename Other>
  static constexpr variant<T, E> make_from(Other&& other) {
    // Forwarding keeps the source's category: an lvalue source is copied from, an rvalue one moved
    // from. Only one of the two forwards runs in a call.
    if (other.has_value()) return variant<T, E>(in_place_index<0>, *std::forward<Other>(other));
    return variant<T, E>(in_place_index<1>, std::forward<Other>(other).error());
  }

  // Index 0 is the value and index 1 the error; has_value() and every accessor rely on this order.
  variant<T, E> storage_;
};

// Success without a value, the base of Status. It has no constructor or assignment from a value,
// and its index meanings match the general template's.
template <typename E>
class [[nodiscard]] expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  using unexpected_type = unexpected<E>;

  template <typename U>
  using rebind = expected<U, error_type>;

  // Default construction is success, so return {} in a function returning Status, as in
  // MemoryInput::read_at, reports that nothing failed.
  constexpr expected() noexcept : storage_(in_place_index<0>) {}
  constexpr expected(const expected&) = default;
  constexpr expected(expected&&) = default;
  constexpr expected& operator=(const expected&) = default;
  constexpr expected& operator=(expected&&) = default;

  template <typename G>
    requires is_constructible_v<E, const G&>
  constexpr explicit(!is_convertible_v<const G&, E>) expected(const unexpected<G>& u)
      : storage_(in_place_index<1>, u.error()) {}

  template <typename G>
    requires is_constructible_v<E, G>
  constexpr explicit(!is_convertible_v<G, E>) expected(unexpected<G>&& u)
      : storage_(in_place_index<1>, std::move(u).error()) {}

  // Another spelling of success, matching the tagged constructor of the general template, but
  // taking no arguments.
  constexpr explicit expected(in_place_t) noexcept : storage_(in_place_index<0>) {}

  template <typename... Args>
    requires is_constructible_v<E, Args...>
  constexpr explicit expected(unexpect_t, Args&&... args)
      : storage_(in_place_index<1>, std::forward<Args>(args)...) {}

  template <typename G>
  constexpr expected& operator=(const unexpected<G>& u) {
    // Turns a success into a failure or replaces the earlier error. As above, u must not refer to
    // the error being replaced.
    storage_.template emplace<1>(u.error());
    return *this;
  }

  template <typename G>
  constexpr expected& operator=(unexpected<G>&& u) {
    storage_.template emplace<1>(std::move(u).error());
    return *this;
  }

  // Makes this a success.
  constexpr void emplace() noexcept { storage_.template emplace<0>(); }

  // True on success.
  constexpr bool has_value() const noexcept { return storage_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }

  // Yields nothing and checks nothing, so it does not reveal a failure; value() below does.
  constexpr void operator*() const noexcept {}

  // Throws bad_expected_access carrying the error when not a success.
  constexpr void value() const& {
    if (!has_value()) throw bad_expected_access<E>(error());
  }
  constexpr void value() && {
    // Moves the error into the exception, so the caller's object is left with a moved-from error.
    if (!has_value()) throw bad_expected_access<E>(std::move(error()));
  }

  // The held error; only valid when !has_value().
  constexpr E& error() & noexcept { return *std::get_if<1>(&storage_); }
  constexpr const E& error() const& noexcept { return *std::get_if<1>(&storage_); }
  constexpr E&& error() && noexcept { return std::move(*std::get_if<1>(&storage_)); }
  constexpr const E&& error() const&& noexcept { return std::move(*std::get_if<1>(&storage_)); }

  template <typename E2>
  friend constexpr bool operator==(const expected& x, const expected<void, E2>& y) {
    if (x.has_value() != y.has_value()) return false;
    // Two successes are equal, having no values to compare. The short circuit means error() is
    // read only when both sides failed.
    return x.has_value() || static_cast<bool>(x.error() == y.error());
  }
  template <typename E2>
  friend constexpr bool operator==(const expected& x, const unexpected<E2>& e) {
    return !x.has_value() && static_cast<bool>(x.error() == e.error());
  }

 private:
  // A variant cannot hold void, so the empty monostate stands for success at index 0 and the error
  // keeps index 1.
  variant<monostate, E> storage_;
};

}  // namespace expected_fallback

using expected_fallback::bad_expected_access;
using expected_fallback::expected;
using expected_fallback::unexpect;
using expected_fallback::unexpect_t;
using expected_fallback::unexpected;

}  // namespace gridpack

#endif  // !defined(__cpp_lib_expected)
