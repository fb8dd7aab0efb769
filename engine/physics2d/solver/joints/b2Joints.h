#pragma once
// The ten joint kinds besides the wheel joint, one file each: revolute,
// prismatic, distance, pulley, mouse, gear, weld, friction, rope and motor.
// The engine creates none of them itself; they are available through
// b2World::CreateJoint.

#include "engine/physics2d/solver/joints/b2DistanceJoint.h"
#include "engine/physics2d/solver/joints/b2FrictionJoint.h"
#include "engine/physics2d/solver/joints/b2GearJoint.h"
#include "engine/physics2d/solver/joints/b2MotorJoint.h"
#include "engine/physics2d/solver/joints/b2MouseJoint.h"
#include "engine/physics2d/solver/joints/b2PrismaticJoint.h"
#include "engine/physics2d/solver/joints/b2PulleyJoint.h"
#include "engine/physics2d/solver/joints/b2RevoluteJoint.h"
#include "engine/physics2d/solver/joints/b2RopeJoint.h"
#include "engine/physics2d/solver/joints/b2WeldJoint.h"
