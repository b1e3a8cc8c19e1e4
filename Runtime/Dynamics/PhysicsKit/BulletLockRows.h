#pragma once
// The library's rows of a joint's locked linear axes, read out of the rows it set up and written
// back along other axes: each row is linear in its axis, so the row along a new way is the sum of
// the three rows, each by its axis's share of that way.
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

// One of the library's rows, as its bodies' axes and its error.
struct BulletLockRow
{
    btVector3 linear1, angular1, linear2, angular2;
    btScalar error;

    static BulletLockRow Read(const btTypedConstraint::btConstraintInfo2* info, int index)
    {
        const int s = index * info->rowskip;
        BulletLockRow row;
        for (int k = 0; k < 3; ++k)
        {
            row.linear1[k] = info->m_J1linearAxis[s + k];
            row.angular1[k] = info->m_J1angularAxis[s + k];
            row.linear2[k] = info->m_J2linearAxis[s + k];
            row.angular2[k] = info->m_J2angularAxis[s + k];
        }
        row.error = info->m_constraintError[s];
        return row;
    }

    void Write(btTypedConstraint::btConstraintInfo2* info, int index) const
    {
        const int s = index * info->rowskip;
        for (int k = 0; k < 3; ++k)
        {
            info->m_J1linearAxis[s + k] = linear1[k];
            info->m_J1angularAxis[s + k] = angular1[k];
            info->m_J2linearAxis[s + k] = linear2[k];
            info->m_J2angularAxis[s + k] = angular2[k];
        }
        info->m_constraintError[s] = error;
    }

    static BulletLockRow Along(const BulletLockRow rows[3], const btVector3 axes[3], const btVector3& way)
    {
        BulletLockRow along = {btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), 0.0f};
        for (int i = 0; i < 3; ++i)
        {
            const btScalar share = way.dot(axes[i]);
            along.linear1 += rows[i].linear1 * share;
            along.angular1 += rows[i].angular1 * share;
            along.linear2 += rows[i].linear2 * share;
            along.angular2 += rows[i].angular2 * share;
            along.error += rows[i].error * share;
        }
        return along;
    }
};
