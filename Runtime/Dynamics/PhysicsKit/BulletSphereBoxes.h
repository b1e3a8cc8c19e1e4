#pragma once
// A ball's contacts with a box, on the Bullet back end (BulletSphereBoxes.cpp).
//
// The law the library breaks: a ball that touches a box keeps touching it. The library's default
// dispatcher finds a ball's contact with a box by its general closest-points search (GJK), which,
// with the box first in the pair and long beside the ball, now and then ends short and reports no
// contact for a ball a hundredth of a unit inside the box. A ball a piece drives into a board 120
// units long lost the board for a step now and then: nothing held it from the piece's push, and it
// read up to 5.8 units a second into the board that it did not move by, or sank 0.06 into it. The
// library has an exact test of a ball against a box, which its default dispatcher leaves out; every
// pair of a sphere and a box goes through it here, alone or within a compound.
#include <btBulletCollisionCommon.h>

void RegisterBulletSphereBoxContacts(btCollisionDispatcher& dispatcher);
