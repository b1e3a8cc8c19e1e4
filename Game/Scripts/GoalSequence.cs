using System.Collections;
using HalvoEngine;

// The goal coroutine's generator: each enumerator it hands out runs one goal sequence of its
// trigger.
public class GoalSequence : IEnumerable
{
    public GoalTrigger trigger;

    public GoalSequence(GoalTrigger trigger)
    {
        this.trigger = trigger;
    }

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    public IEnumerator GetEnumerator()
    {
        return new GoalSequenceEnumerator(trigger);
    }
}
