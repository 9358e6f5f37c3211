# The README's Python example runs as written, from the top of the sources.
import pathlib

TOP = pathlib.Path(__file__).resolve().parents[2]


def test_the_readme_example_runs(monkeypatch, capsys):
    text = (TOP / "README.md").read_text()
    after = text.split("<!-- run: python, PYTHONPATH=build/native/python -->", 1)[1]
    block = after.split("```python\n", 1)[1].split("```", 1)[0]
    monkeypatch.chdir(TOP)
    scope = {}
    exec(compile(block, "README.md", "exec"), scope)
    assert "C1-C2" in capsys.readouterr().out
    assert scope["d"]["hessian"].shape == (2, 3, 3)
    assert len(scope["profile"]) > 10
