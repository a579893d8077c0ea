#include "platform/physics/wheel_collider.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/bullet_world.h"

namespace platform {

float WheelFrictionCurve::evaluate(float slip) const {
  float s = std::fabs(slip);
  float es = std::max(extremumSlip, 1e-6f);
  float as = std::max(asymptoteSlip, es + 1e-6f);
  if (s <= es) return extremumValue * s / es;
  if (s < as) return extremumValue + (asymptoteValue - extremumValue) * (s - es) / (as - es);
  return asymptoteValue;
}

float WheelCollider::rpm() const { return omega_ * 60.0f / (2.0f * kPi); }
bool WheelCollider::isGrounded() const { return grounded_; }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::getWorldPose(Vec3& pos, Quat& rot) const {
  Quat r = node().rotation();
  Vec3 up = r * Vec3::up();
  float extension = std::max(0.0f, suspensionDistance) - compression_;
  pos = node().transformPoint(center) - up * extension;
  rot = (r * Quat::angleAxis(steerAngle, Vec3::up()) * Quat::angleAxis(spinDeg_, Vec3::right())).normalized();
}

void WheelCollider::dump(nlohmann::json& out) const {
  out["radius"] = radius;
  out["suspensionDistance"] = suspensionDistance;
  out["motorTorque"] = motorTorque;
  out["brakeTorque"] = brakeTorque;
  out["steerAngle"] = steerAngle;
  out["rpm"] = rpm();
  out["isGrounded"] = grounded_;
}

namespace physics_detail {

namespace {
// Below this contact speed (m/s) slips are measured against it rather than against the
// speed itself, and the tyre grips with its peak value: a parked wheel holds.
constexpr float kSmallSpeed = 0.1f;

float effectiveMass(const btRigidBody& body, const btVector3& rel, const btVector3& dir) {
  btVector3 rd = rel.cross(dir);
  float inv = body.getInvMass() + rd.dot(body.getInvInertiaTensorWorld() * rd);
  return inv > 1e-12f ? 1.0f / inv : 1e12f;
}
float signOf(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// The brake takes at most `capacity` rad/s off the spin and never reverses it.
float applyBrake(float omega, float capacity) {
  if (std::fabs(omega) <= capacity) return 0;
  return omega - signOf(omega) * capacity;
}
}  // namespace

// One physics step of every wheel of a body in three passes: rays (so that the load is
// shared by the wheels that touch), springs and which wheels the brake holds locked (so that
// the tyres know every force on the body but their own), then tyre and spin. The tyre and
// the spin are sub-stepped against a local estimate of the contact velocity; each friction
// force is capped at what stops the slip within the sub-step, so no force overshoots and a
// locked wheel stays locked however large the brake torque is.
//
// Holding against a steady pull (gravity down a slope, pushes, the springs' tangential part
// when the body is pitched or leaned): a free-rolling wheel cannot, it only spins up. So when
// any wheel is locked, the locked wheels take the whole forward pull between them (each up to
// its static friction, curve x load x stiffness) and the free ones none of it; a braked
// bicycle stands on a slope on its front wheel alone. With no wheel locked each wheel counters
// its share of the mass through its spin inertia, as it rolls.
void WorldImpl::updateWheels(Body& b, float dt) {
  // long: one step of the wheel model (wheels.md), whose stages share each wheel's contact and the body's state
  btRigidBody& body = *b.body;
  RigidBody& rb = *b.rb;
  btTransform nt = nodeTransform(b);
  btVector3 comW = body.getCenterOfMassPosition();
  int grounded = 0;
  for (Shape* s : b.wheels) {
    auto& w = static_cast<WheelCollider&>(*s->collider);
    btTransform wt = nt * s->local;
    btVector3 up = wt.getBasis().getColumn(1);
    float r = std::max(w.radius, 1e-3f), susp = std::max(w.suspensionDistance, 0.0f);
    float len = susp + r;
    RaycastHit hit;
    btVector3 from = wt.getOrigin();
    // The suspension ray passes through trigger volumes on purpose: a finish or checkpoint
    // volume is not ground, the wheel rests on what lies below it.
    constexpr bool kHitTriggers = false;
    w.grounded_ = rayClosest(from, from - up * len, 0xffffffffu, kHitTriggers, &body, hit, len);
    if (w.grounded_) {
      w.hit_.point = hit.point;
      w.hit_.normal = hit.normal;
      w.hit_.collider = hit.collider;
      w.hit_.force = hit.distance;  // distance until the spring is computed below
      ++grounded;
    }
  }
  b.groundedWheels = grounded;
  int K = std::clamp(api.wheelSubsteps, 1, 64);
  float h = dt / float(K);

  // Springs, and the brake's lock (the same test as the first tyre sub-step makes: a wheel
  // locked there stays locked for the whole step).
  btVector3 springs(0, 0, 0);
  int locked = 0;
  for (Shape* s : b.wheels) {
    auto& w = static_cast<WheelCollider&>(*s->collider);
    w.load_ = 0;
    w.locked_ = false;
    if (!w.grounded_) continue;
    btTransform wt = nt * s->local;
    btVector3 up = wt.getBasis().getColumn(1);
    float r = std::max(w.radius, 1e-3f), susp = std::max(w.suspensionDistance, 0.0f);
    float len = susp + r;
    float x = std::clamp(len - w.hit_.force, 0.0f, susp);
    float dxdt = w.hadContact_ ? (x - w.compression_) / dt : 0.0f;
    const JointSpring& sp = w.suspensionSpring;
    float load = sp.spring * (x - std::clamp(sp.targetPosition, 0.0f, 1.0f) * susp) + sp.damper * dxdt;
    load = std::isfinite(load) ? std::max(0.0f, load) : 0.0f;
    w.compression_ = x;
    w.hadContact_ = true;
    w.load_ = load;
    body.applyForce(up * load, toBt(w.hit_.point) - comW);
    springs += up * load;

    float inertia = 0.5f * std::max(w.mass, 1e-3f) * r * r;
    float motor = std::isfinite(w.motorTorque) ? w.motorTorque : 0.0f;
    float brake = std::isfinite(w.brakeTorque) ? std::fabs(w.brakeTorque) : 0.0f;
    float damping = std::max(0.0f, w.wheelDampingRate);
    float brakeDw = std::min(brake * h / inertia, 1e30f);
    float omega = std::isfinite(w.omega_) ? w.omega_ : 0.0f;
    float free = (omega + h * motor / inertia) / (1.0f + h * damping / inertia);
    const WheelFrictionCurve& fc = w.forwardFriction;
    float fPeak = load * std::max(0.0f, fc.stiffness) * std::max(fc.extremumValue, fc.asymptoteValue);
    w.locked_ = brakeDw >= std::fabs(free) + fPeak * r * h / inertia;
    if (w.locked_) ++locked;
  }
  btVector3 g = rb.useGravity ? toBt(api.gravity) : btVector3(0, 0, 0);
  btVector3 extAccel = g + (toBt(rb.force_) + springs) * body.getInvMass();

  for (Shape* s : b.wheels) {
    auto& w = static_cast<WheelCollider&>(*s->collider);
    float r = std::max(w.radius, 1e-3f);
    float inertia = 0.5f * std::max(w.mass, 1e-3f) * r * r;
    float motor = std::isfinite(w.motorTorque) ? w.motorTorque : 0.0f;
    float brake = std::isfinite(w.brakeTorque) ? std::fabs(w.brakeTorque) : 0.0f;
    float damping = std::max(0.0f, w.wheelDampingRate);
    float brakeDw = std::min(brake * h / inertia, 1e30f);  // rad/s the brake can take per sub-step
    float omega = std::isfinite(w.omega_) ? w.omega_ : 0.0f;

    if (!w.grounded_) {
      w.compression_ = 0;
      w.hadContact_ = false;
      w.hit_ = WheelHit{};
      for (int k = 0; k < K; ++k) {
        omega += h * motor / inertia;
        omega /= 1.0f + h * damping / inertia;
        omega = applyBrake(omega, brakeDw);
      }
      w.omega_ = omega;
      w.spinDeg_ = mathf::repeat(w.spinDeg_ + omega * dt * kRad2Deg, 360.0f);
      continue;
    }

    btTransform wt = nt * s->local;
    const btMatrix3x3& basis = wt.getBasis();
    btVector3 up = basis.getColumn(1);
    float load = w.load_;
    btVector3 n = toBt(w.hit_.normal);
    float steer = w.steerAngle * kDeg2Rad;
    btVector3 heading = basis * btVector3(std::sin(steer), 0, std::cos(steer));
    btVector3 fwd = heading - n * heading.dot(n);
    btVector3 P = toBt(w.hit_.point);
    btVector3 rel = P - comW;
    btVector3 total = up * load;
    float Ff = 0, Fs = 0, slipF = 0, slipS = 0;
    btVector3 side(0, 0, 0);
    btRigidBody* ground = nullptr;
    if (RigidBody* grb = w.hit_.collider ? w.hit_.collider->attachedRigidbody() : nullptr)
      if (grb->body_ && grb->body_->body && !grb->isKinematic) ground = grb->body_->body.get();
    if (fwd.length2() > 1e-8f) {
      fwd.normalize();
      side = n.cross(fwd).normalized();
      btVector3 vel = body.getVelocityInLocalPoint(rel);
      if (w.hit_.collider)
        if (RigidBody* grb = w.hit_.collider->attachedRigidbody(); grb && grb->body_ && grb->body_->body)
          vel -= grb->body_->body->getVelocityInLocalPoint(P - grb->body_->body->getCenterOfMassPosition());
      float vf = vel.dot(fwd), vs = vel.dot(side);
      float share = float(std::max(grounded, 1));
      float mass = body.getInvMass() > 0 ? 1.0f / body.getInvMass() : 1e12f;
      // Forward: with a wheel locked, the locked wheels hold the body and the free ones see
      // it held; otherwise every wheel takes its share. Sideways every wheel grips alike.
      bool holder = locked == 0 || w.locked_;
      float fShare = locked > 0 ? float(locked) : share;
      float mF = effectiveMass(body, rel, fwd) / (locked > 0 && w.locked_ ? fShare : share),
            mS = effectiveMass(body, rel, side) / share;
      float mT = holder ? mass / fShare : 0.0f;
      float mTs = mass / share;
      float aF = holder ? extAccel.dot(fwd) : 0.0f, aS = extAccel.dot(side);
      const WheelFrictionCurve& fc = w.forwardFriction;
      const WheelFrictionCurve& sc = w.sidewaysFriction;
      float fPeak = load * std::max(0.0f, fc.stiffness) * std::max(fc.extremumValue, fc.asymptoteValue);
      float sumF = 0, sumS = 0;
      for (int k = 0; k < K; ++k) {
        float free = omega + h * motor / inertia;
        free /= 1.0f + h * damping / inertia;
        // Locked: the brake holds the wheel against any tyre torque in this sub-step.
        bool lockedNow = brakeDw >= std::fabs(free) + fPeak * r * h / inertia;
        float spin = lockedNow ? 0.0f : free;
        float wheelTerm = lockedNow ? 0.0f : r * r / inertia;
        // The force that would end the slip within the sub-step, in two parts: holding
        // against the outside acceleration (gravity, pushes, the springs), which moves the
        // whole body (the mass this wheel holds), and removing the slip there is now, which
        // meets the contact point's effective mass.
        float hold = mT > 0 ? -aF / (wheelTerm + 1.0f / mT) : 0.0f;
        float fix = (spin * r - vf) / (h * (wheelTerm + 1.0f / mF));
        float vfp = vf + aF * h;
        float ref = std::max(std::fabs(vfp), kSmallSpeed);
        slipF = (spin * r - vfp) / ref;
        float fmax = fc.evaluate(slipF) * std::max(0.0f, fc.stiffness) * load;
        if (std::fabs(vfp) < kSmallSpeed) fmax = std::max(fmax, fc.extremumValue * std::max(0.0f, fc.stiffness) * load);
        float f = std::clamp(hold + fix, -fmax, fmax);

        float holdS = -aS * mTs;
        float fixS = -vs * mS / h;
        float vsp = vs + aS * h;
        slipS = vsp / ref;
        float smax = sc.evaluate(slipS) * std::max(0.0f, sc.stiffness) * load;
        if (std::fabs(vfp) < kSmallSpeed) smax = std::max(smax, sc.extremumValue * std::max(0.0f, sc.stiffness) * load);
        float fs = std::clamp(holdS + fixS, -smax, smax);

        float heldF = std::clamp(hold, -fmax, fmax), heldS = std::clamp(holdS, -smax, smax);
        vf = vfp + ((mT > 0 ? heldF / mT : 0.0f) + (f - heldF) / mF) * h;
        vs = vsp + (heldS / mTs + (fs - heldS) / mS) * h;
        omega = lockedNow ? 0.0f : applyBrake(free - f * r * h / inertia, brakeDw);
        sumF += f;
        sumS += fs;
      }
      Ff = sumF / float(K);
      Fs = sumS / float(K);
      btVector3 tyre = fwd * Ff + side * Fs;
      body.applyForce(tyre, rel + up * std::max(0.0f, w.forceAppPointDistance));
      total += tyre;
    } else {
      // Ground across the heading (a wall): no tyre, the wheel spins freely.
      for (int k = 0; k < K; ++k) {
        omega += h * motor / inertia;
        omega /= 1.0f + h * damping / inertia;
        omega = applyBrake(omega, brakeDw);
      }
    }
    if (ground) {
      ground->applyForce(-total, P - ground->getCenterOfMassPosition());
      ground->activate(true);
    }
    w.omega_ = std::isfinite(omega) ? omega : 0.0f;
    w.spinDeg_ = mathf::repeat(w.spinDeg_ + w.omega_ * dt * kRad2Deg, 360.0f);
    w.hit_.force = load;
    w.hit_.forwardDir = toVec(fwd);
    w.hit_.sidewaysDir = toVec(side);
    w.hit_.forwardSlip = slipF;
    w.hit_.sidewaysSlip = slipS;
  }
}

}  // namespace physics_detail
}  // namespace platform
