/*
 * Plane and space vectors with component-wise arithmetic. Each binary operator takes its left
 * operand by value and returns it after applying the matching compound assignment. dot, cross and
 * the dot_product functor give generic code one way to combine vectors, and Point2d names the
 * planar type for the fitting code.
 */
#pragma once
// Points and vectors of the plane and of space, over a floating-point scalar.

#include <cmath>

namespace shapes {

template <typename F>
struct Vect2d
{
    using scalar = F;
    F x = F(0);
    F y = F(0);

    constexpr Vect2d() noexcept = default;
    constexpr Vect2d(F x_, F y_) noexcept : x(x_), y(y_) {}
    // The conversion is explicit, so a change of precision such as double to float has to be
    // written out; each component is cast with static_cast.
    template <typename G>
    constexpr explicit Vect2d(const Vect2d<G>& other) noexcept : x(static_cast<F>(other.x)), y(static_cast<F>(other.y)) {}

    constexpr Vect2d& operator+=(const Vect2d& o) noexcept { x += o.x; y += o.y; return *this; }
    constexpr Vect2d& operator-=(const Vect2d& o) noexcept { x -= o.x; y -= o.y; return *this; }
    constexpr Vect2d& operator*=(F s) noexcept { x *= s; y *= s; return *this; }
    constexpr Vect2d& operator/=(F s) noexcept { x /= s; y /= s; return *this; }

    // Comparisons of squared lengths avoid the square root that norm needs.
    constexpr F sq_norm() const noexcept { return x * x + y * y; }
    F norm() const noexcept { return std::sqrt(sq_norm()); }
    /// Scales the vector to unit length in place; the zero vector stays zero.
    Vect2d& normalize() noexcept
    {
        const F n = norm();
        // A zero norm fails the test, so the vector is left unchanged; a NaN norm also fails it.
        if (n > F(0)) { x /= n; y /= n; }
        return *this;
    }

    // Compares the components exactly: -0.0 equals 0.0, and a NaN component never compares equal.
    friend constexpr bool operator==(const Vect2d&, const Vect2d&) noexcept = default;
};

template <typename F> constexpr Vect2d<F> operator+(Vect2d<F> a, const Vect2d<F>& b) noexcept { return a += b; }
template <typename F> constexpr Vect2d<F> operator-(Vect2d<F> a, const Vect2d<F>& b) noexcept { return a -= b; }
template <typename F> constexpr Vect2d<F> operator-(const Vect2d<F>& a) noexcept { return {-a.x, -a.y}; }
// The scalar must already have type F: with a Vect2d<double> and an int, deduction of F conflicts
// and the operator is not found.
template <typename F> constexpr Vect2d<F> operator*(Vect2d<F> a, F s) noexcept { return a *= s; }
template <typename F> constexpr Vect2d<F> operator*(F s, Vect2d<F> a) noexcept { return a *= s; }
template <typename F> constexpr Vect2d<F> operator/(Vect2d<F> a, F s) noexcept { return a /= s; }

template <typename F> constexpr F dot(const Vect2d<F>& a, const Vect2d<F>& b) noexcept { return a.x * b.x + a.y * b.y; }
/// The z component of the 3D cross product of (a, 0) and (b, 0).
template <typename F> constexpr F cross(const Vect2d<F>& a, const Vect2d<F>& b) noexcept { return a.x * b.y - a.y * b.x; }
// Works on a copy and returns it at unit length, leaving the argument untouched; a zero vector
// comes back as zero.
template <typename F> Vect2d<F> normalized(Vect2d<F> v) noexcept { return v.normalize(); }

template <typename F>
struct Vect3d
{
    using scalar = F;
    F x = F(0);
    F y = F(0);
    F z = F(0);

    constexpr Vect3d() noexcept = default;
    constexpr Vect3d(F x_, F y_, F z_) noexcept : x(x_), y(y_), z(z_) {}

    constexpr Vect3d& operator+=(const Vect3d& o) noexcept { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vect3d& operator-=(const Vect3d& o) noexcept { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vect3d& operator*=(F s) noexcept { x *= s; y *= s; z *= s; return *this; }
    constexpr Vect3d& operator/=(F s) noexcept { x /= s; y /= s; z /= s; return *this; }

    constexpr F sq_norm() const noexcept { return x * x + y * y + z * z; }
    F norm() const noexcept { return std::sqrt(sq_norm()); }
    Vect3d& normalize() noexcept
    {
        const F n = norm();
        // Same rule as in 2D: a zero vector stays zero.
        if (n > F(0)) { x /= n; y /= n; z /= n; }
        return *this;
    }

    friend constexpr bool operator==(const Vect3d&, const Vect3d&) noexcept = default;
};

template <typename F> constexpr Vect3d<F> operator+(Vect3d<F> a, const Vect3d<F>& b) noexcept { return a += b; }
template <typename F> constexpr Vect3d<F> operator-(Vect3d<F> a, const Vect3d<F>& b) noexcept { return a -= b; }
template <typename F> constexpr Vect3d<F> operator-(const Vect3d<F>& a) noexcept { return {-a.x, -a.y, -a.z}; }
template <typename F> constexpr Vect3d<F> operator*(Vect3d<F> a, F s) noexcept { return a *= s; }
template <typename F> constexpr Vect3d<F> operator*(F s, Vect3d<F> a) noexcept { return a *= s; }
template <typename F> constexpr Vect3d<F> operator/(Vect3d<F> a, F s) noexcept { return a /= s; }
template <typename F> constexpr F dot(const Vect3d<F>& a, const Vect3d<F>& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// Dot product of any vector type with the members of Vect2d or Vect3d.
template <typename F, typename V>
struct dot_product
{
    // Forwards to the dot overload that matches V, and returns the result as F.
    constexpr F operator()(const V& a, const V& b) const noexcept { return dot(a, b); }
};

/// The point type of the fitting code.
template <typename F>
using Point2d = Vect2d<F>;

}  // namespace shapes
