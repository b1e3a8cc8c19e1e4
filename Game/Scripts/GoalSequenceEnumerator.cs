using System;
using System.Collections;
using HalvoEngine;

// One goal sequence as a state machine the coroutine scheduler resumes: 0 not started, 2 waiting
// after the goal picture, 3 waiting after the win picture, 1 finished. Any other state counts as 0.
public class GoalSequenceEnumerator : IEnumerator
{
    const float kGoalPictureSeconds = 2.0f;
    const float kWinPictureSeconds = 2.5f;
    const int kWinningScore = 10;
    const int kMenuLevel = 1;

    public object current;
    public int state = 0;
    public GoalTrigger trigger;

    public GoalSequenceEnumerator(GoalTrigger trigger)
    {
        this.trigger = trigger;
    }

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    public object Current { get { return current; } }

    public void Reset()
    {
        throw new NotSupportedException();
    }

    public bool MoveNext()
    {
        switch (state)
        {
        case 1:
            return false;
        case 2:
            return AfterGoalPicture();
        case 3:
            Application.LoadLevel(kMenuLevel);
            return Finish();
        default:
            return Kickoff();
        }
    }

    bool Kickoff()
    {
        // Entering again while its sequence runs counts nothing.
        if (trigger.busy)
            return false;
        trigger.busy = true;
        if (trigger.countsForBottom)
            trigger.scoreBoard.bottomGoals += 1;
        else
            trigger.scoreBoard.topGoals += 1;
        trigger.goalSound.Play();
        trigger.spawner.enabled = false;
        trigger.hud.showBottomGoal = trigger.countsForBottom;
        trigger.hud.showTopGoal = !trigger.countsForBottom;
        current = new WaitForSeconds(kGoalPictureSeconds);
        state = 2;
        return true;
    }

    bool AfterGoalPicture()
    {
        trigger.hud.showBottomGoal = false;
        trigger.hud.showTopGoal = false;
        ScoreBoard score = trigger.scoreBoard;
        if (score.bottomGoals == kWinningScore || score.topGoals == kWinningScore)
        {
            if (score.bottomGoals == kWinningScore)
                trigger.hud.showBottomWin = true;
            else
                trigger.hud.showTopWin = true;
            current = new WaitForSeconds(kWinPictureSeconds);
            state = 3;
            return true;
        }
        trigger.spawner.enabled = true;
        trigger.ballBody.velocity = Vector3.zero;
        trigger.ballBody.angularVelocity = Vector3.zero;
        trigger.ballTransform.position = new Vector3(0.0f, 0.3f, 0.0f);
        return Finish();
    }

    bool Finish()
    {
        trigger.busy = false;
        state = 1;
        current = null;
        return false;
    }
}
