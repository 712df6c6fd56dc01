
## pager
pager_buttons_note = Utilisez les boutons ou balayez pour changer de page.
pager_carina = Nébuleuse de la Carène
pager_carina_fact = Une pouponnière d’étoiles à environ 7 500 années-lumière.
pager_earth = La Terre
pager_earth_fact = Le seul monde connu pour abriter la vie.
pager_mars = Mars
pager_mars_fact = Abrite Olympus Mons, le plus haut volcan du Système solaire.
pager_next = Suivant
pager_pillars = Piliers de la Création
pager_pillars_fact = Des colonnes de gaz et de poussière où naissent des étoiles.
pager_position = Page { $page } sur { $count }
pager_previous = Précédent
pager_reverse = Ordre inversé
pager_saturn = Saturne
pager_saturn_fact = Ses anneaux sont surtout faits de glace d’eau.
pager_tour_subtitle = Une petite visite du ciel.
pager_tour_title = Visite du ciel
