#pragma once
// How finely a free turn (BulletFreeTurn.h) is cut, apart from the library so that tests reach it.

// How many parts a free turn is cut into, for the most (radians) its parts that do not commute
// could turn the body in the whole step: enough that each turns it a tenth of a radian at most, up
// to a cap beyond which a faster body is turned in larger parts.
int FreeTurnParts(double fastest);
