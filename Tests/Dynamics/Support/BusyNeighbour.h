#pragma once
// A scene with nothing to do with the one beside it, kept busy on a ground of its own: ten boxes
// pushed to and fro (one of them with solver sweeps and sleep speeds of its own), a door its motor
// swings one way and back, and a car driving round. A scene's
// answer must not turn on it, and what it costs a step is what a busy world costs.
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class Rigidbody;
namespace Halvo
{
class HingeJoint;
}

class BusyNeighbour
{
public:
    // Built around the point, its ground's top there, in the physics manager's active scene.
    explicit BusyNeighbour(const Vector3f& at);
    // Destroys what it built.
    ~BusyNeighbour();
    BusyNeighbour(const BusyNeighbour&) = delete;
    BusyNeighbour& operator=(const BusyNeighbour&) = delete;

    // The script of the step: the boxes are pushed and the door's motor turned one way, and the
    // other way every 50 steps.
    void Drive(int step);

private:
    std::vector<int> m_Roots;
    std::vector<Rigidbody*> m_Pushed;
    Halvo::HingeJoint* m_Door;
};
